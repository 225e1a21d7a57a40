// Beast names std::string_view, as the rest of the server does.
#define BOOST_BEAST_USE_STD_STRING_VIEW

#include "HttpFront.h"

#include "EchoEndpoint.h"
#include "EmbeddedWsdl.h"

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/string.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http.hpp>

#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <list>
#include <optional>
#include <unordered_map>
#include <utility>

namespace velt::server {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;
using Clock = std::chrono::steady_clock;
using Request = http::request<http::string_body>;
using Response = http::response<http::string_body>;

constexpr int kListenBacklog = 1024;
constexpr const char* kXmlContentType = "text/xml; charset=utf-8";
constexpr const char* kAllowedMethods = "GET, POST";
// What the embedded descriptions name as the services' address, replaced by the one the client used.
constexpr std::string_view kWsdlAddress = "http://localhost:8080/velt/";
// A reply gets this long, plus the time its bytes take at the minimum rate.
constexpr auto kWriteTimeout = std::chrono::seconds(30);
// After an error reply, unread request bytes are drained this long (at most so many), so that
// the close does not reset the connection before the client has read the reply.
constexpr auto kLingerTime = std::chrono::seconds(1);
constexpr std::size_t kLingerBytes = 1024 * 1024;
// How long a stop waits for replies under way before it closes everything.
constexpr auto kStopGrace = std::chrono::seconds(3);
constexpr std::size_t kSmallRequestBytes = 64 * 1024;

// The host part of an authority a client may name: letters, digits, '.', '-', ':' and IPv6
// brackets. Anything else is not put into a description.
bool IsPlainAuthority(std::string_view host) {
    if (host.empty() || host.size() > 255) return false;
    return std::all_of(host.begin(), host.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-' ||
               c == ':' || c == '[' || c == ']';
    });
}

// A Host value as RFC 3986 allows it (reg-name, IP literal, port), without user info.
bool IsValidHost(std::string_view host) {
    if (host.empty() || host.size() > 255) return false;
    return std::all_of(host.begin(), host.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               std::string_view("-._~!$&'()*+,;=:[]%").find(c) != std::string_view::npos;
    });
}

std::string Authority(const tcp::endpoint& endpoint) {
    const asio::ip::address address = endpoint.address();
    const std::string host = address.is_v6() ? "[" + address.to_string() + "]" : address.to_string();
    return host + ":" + std::to_string(endpoint.port());
}

// The path of a request target, without its query; an absolute-form target loses its authority.
std::string_view TargetPath(std::string_view target) {
    if (beast::iequals(target.substr(0, 7), "http://")) {
        const std::size_t slash = target.find('/', 7);
        target = slash == std::string_view::npos ? std::string_view("/") : target.substr(slash);
    }
    return target.substr(0, target.find('?'));
}

}  // namespace

class Connection;

class HttpFront::Impl {
public:
    Impl(std::vector<std::unique_ptr<EchoService>> services, RequestLog* log, HttpLimits limits)
        : m_services(std::move(services)),
          m_log(log),
          m_limits(limits),
          m_workers(std::max<std::size_t>(1, limits.workers)) {}
    ~Impl() {
        m_smallWorkers.join();
        m_workers.join();
    }

    int Bind(const std::string& host, int port);
    bool Run();
    void Stop() {
        asio::post(m_io, [this] { BeginStop(); });
    }

    // Called from the connections, on the event loop thread.
    const EchoService* ServiceAt(std::string_view path) const {
        for (const auto& service : m_services) {
            if (path == "/velt/" + service->Name()) return service.get();
        }
        return nullptr;
    }
    void Log(std::string_view path, std::string_view operation, std::string_view verdict) {
        if (m_log) m_log->Write(path.empty() ? "-" : path, operation, verdict);
    }
    bool Reserve(std::size_t bytes) {
        if (bytes > m_limits.maxBufferedBodyBytes - m_bufferedBodyBytes) return false;
        m_bufferedBodyBytes += bytes;
        if (bytes >= kLargeBody) m_bigSinceTrim = true;
        return true;
    }
    void Release(std::size_t bytes) { m_bufferedBodyBytes -= bytes; }
    // After a burst of large requests, hands the freed memory back to the system.
    void TrimWhenQuiet();
    void Forget(Connection* connection);
    // Closes a connection now and frees its places at once; its handlers end it later.
    void Evict(Connection* connection);

    static constexpr std::size_t kLargeBody = 1024 * 1024;

    // Declared so that the event loop goes first: the connections its pending handlers still
    // hold then find the registry and the pool in place.
    std::vector<std::unique_ptr<EchoService>> m_services;
    RequestLog* m_log;
    const HttpLimits m_limits;
    std::list<Connection*> m_connections;
    std::unordered_map<std::string, std::size_t> m_perAddress;
    std::size_t m_bufferedBodyBytes = 0;
    std::size_t m_inFlight = 0;
    bool m_bigSinceTrim = false;
    bool m_stopping = false;
    std::atomic<bool> m_abandoned{false};
    asio::thread_pool m_workers;
    // Small requests have a lane of their own, so that they never queue behind large ones.
    asio::thread_pool m_smallWorkers{2};
    asio::io_context m_io{1};

private:
    void Accept();
    void Admit(tcp::socket socket);
    void BeginStop();
    // Closes the connection that has waited longest for a next request, among those of one
    // address (or all, for an empty address); false if none waits.
    bool CloseLongestIdle(const std::string& address);

    void PollStopped();

    tcp::acceptor m_acceptor{m_io};
    asio::steady_timer m_retryAccept{m_io};
    asio::steady_timer m_stopTimer{m_io};
    asio::steady_timer m_stopPoll{m_io};
};

namespace {

enum class Phase { Idle, Header, Body, Answering, Closing };

}  // namespace

// One client connection, driven by the event loop: wait for a request (idle), read its header
// and body under deadlines, have it answered, write the reply, again. A request's bytes never
// wait on a thread.
class Connection : public std::enable_shared_from_this<Connection> {
public:
    Connection(HttpFront::Impl& front, tcp::socket socket, std::string address)
        : m_front(front),
          m_stream(std::move(socket)),
          m_address(std::move(address)),
          m_buffer(front.m_limits.maxHeaderBytes + 4096) {}
    ~Connection() {
        m_front.Release(m_reserved);
        if (!m_forgotten) m_front.Forget(this);
    }

    void Start() { WaitForRequest(); }

    Phase phase() const { return m_phase; }
    const std::string& address() const { return m_address; }
    Clock::time_point idleSince() const { return m_idleSince; }
    std::list<Connection*>::iterator& place() { return m_place; }
    bool m_forgotten = false;

    // Closes at once: used on idle connections under pressure and on a stop.
    void Abort() {
        m_phase = Phase::Closing;
        beast::error_code ignored;
        m_stream.socket().shutdown(tcp::socket::shutdown_both, ignored);
        m_stream.close();
    }

private:
    void WaitForRequest() {
        m_phase = Phase::Idle;
        m_idleSince = Clock::now();
        if (m_front.m_stopping) return Abort();
        if (m_buffer.size() > 0) return ReadHeader();  // a pipelined request
        m_stream.expires_after(m_front.m_limits.idleTimeout);
        m_stream.async_read_some(m_buffer.prepare(4096),
                                 [self = shared_from_this()](beast::error_code error, std::size_t got) {
                                     if (error) return self->Abort();
                                     self->m_buffer.commit(got);
                                     self->ReadHeader();
                                 });
    }

    void ReadHeader() {
        m_phase = Phase::Header;
        m_parser.emplace();
        m_parser->header_limit(static_cast<std::uint32_t>(m_front.m_limits.maxHeaderBytes));
        m_parser->body_limit(HttpFront::kMaxRequestBytes);
        m_stream.expires_after(m_front.m_limits.headerTimeout);
        http::async_read_header(
            m_stream, m_buffer, *m_parser,
            [self = shared_from_this()](beast::error_code error, std::size_t) { self->OnHeader(error); });
    }

    void OnHeader(beast::error_code error) {
        if (error) return Refuse(error);
        const Request& request = m_parser->get();
        m_path = std::string(TargetPath(request.target()));
        m_keepAlive = request.keep_alive();

        const auto hosts = request.count(http::field::host);
        if ((request.version() >= 11 && hosts == 0) || hosts > 1 ||
            (hosts == 1 && !IsValidHost(request[http::field::host])))
            return FailAndClose(http::status::bad_request, "a request needs one valid Host header");
        if (request.count(http::field::transfer_encoding) > 0 && !m_parser->chunked())
            return FailAndClose(http::status::bad_request, "the body's framing is not chunked");
        if (m_parser->chunked() && !beast::iequals(request[http::field::transfer_encoding], "chunked"))
            return FailAndClose(http::status::not_implemented, "only the chunked transfer coding is understood");
        for (const auto& field : request) {
            if (field.name() == http::field::content_encoding && !beast::iequals(field.value(), "identity"))
                return FailAndClose(http::status::unsupported_media_type, "a body must not be content-encoded");
        }
        // The body is held whole until it is answered; a large one counts against a budget
        // shared by all connections, so that many large requests at once get 503 rather than
        // the memory. Small ones are bounded by the number of connections, and never turned away.
        const std::size_t length =
            m_parser->content_length() ? static_cast<std::size_t>(*m_parser->content_length()) : 0;
        if (!Reserve(length)) return FailAndClose(http::status::service_unavailable, "too many large requests at once");

        m_bodyDeadline = Clock::now() + m_front.m_limits.bodyTimeout;
        if (!m_parser->is_done() && beast::iequals(request[http::field::expect], "100-continue")) {
            auto proceed =
                std::make_shared<http::response<http::empty_body>>(http::status::continue_, request.version());
            m_stream.expires_after(m_front.m_limits.bodyTimeout);
            http::async_write(m_stream, *proceed,
                              [self = shared_from_this(), proceed](beast::error_code error, std::size_t) {
                                  if (error) return self->Abort();
                                  self->ReadBody();
                              });
            return;
        }
        ReadBody();
    }

    void ReadBody() {
        if (m_parser->is_done()) return Answer();
        m_phase = Phase::Body;
        const auto now = Clock::now();
        if (m_bodyDeadline <= now) return Abort();
        m_stream.expires_after(m_bodyDeadline - now);
        http::async_read_some(
            m_stream, m_buffer, *m_parser, [self = shared_from_this()](beast::error_code error, std::size_t got) {
                if (error) return self->Refuse(error);
                // Each byte buys the time it takes at the minimum rate: a slow but steady sender
                // gets through, a trickle runs out of time.
                self->m_bodyDeadline +=
                    std::chrono::microseconds(got * 1000000 / self->m_front.m_limits.minBodyBytesPerSecond);
                if (!self->Reserve(self->m_parser->get().body().size()))
                    return self->FailAndClose(http::status::service_unavailable, "too many large requests at once");
                self->ReadBody();
            });
    }

    // Makes sure that a body of this total size is covered by the budget.
    bool Reserve(std::size_t total) {
        if (total < kSmallRequestBytes || total <= m_reserved) return true;
        if (!m_front.Reserve(total - m_reserved)) return false;
        m_reserved = total;
        return true;
    }

    void Answer() {
        m_phase = Phase::Answering;
        m_stream.expires_never();
        Request request = m_parser->release();
        m_parser.reset();
        const EchoService* service = m_front.ServiceAt(m_path);
        if (!service) return Fail(http::status::not_found, "no service at this path");
        if (request.method() == http::verb::get) return Reply(Description(*service, request));
        if (request.method() != http::verb::post) return Fail(http::status::method_not_allowed, "use POST or GET");

        // The SOAP work runs on the pool; the reply comes back to the event loop.
        ++m_front.m_inFlight;
        asio::thread_pool& lane =
            request.body().size() < kSmallRequestBytes ? m_front.m_smallWorkers : m_front.m_workers;
        asio::post(lane, [self = shared_from_this(), service, request = std::move(request)]() mutable {
            // The stop's grace ran out: nobody would get the reply. The connection goes back to
            // the (stopped) loop, so that it is never freed on this thread.
            if (self->m_front.m_abandoned) return asio::post(self->m_front.m_io, [self] {});
            std::optional<std::string> soapAction;
            if (request.count("SOAPAction")) soapAction = std::string(request["SOAPAction"]);
            auto response = std::make_shared<Response>(http::status::ok, request.version());
            try {
                EchoOutcome outcome =
                    AnswerSoapRequest(*service, request[http::field::content_type], soapAction, request.body());
                self->m_front.Log(self->m_path, outcome.operation, outcome.verdict);
                response->result(static_cast<http::status>(outcome.httpStatus));
                response->set(http::field::content_type, kXmlContentType);
                response->body() = std::move(outcome.envelope);
            } catch (const std::exception&) {
                // Out of memory and the like: this request fails, the server goes on.
                self->m_front.Log(self->m_path, "-", "http 500");
                response->result(http::status::internal_server_error);
                response->set(http::field::content_type, "text/plain; charset=utf-8");
                response->body() = "the request could not be answered\n";
            }
            std::string().swap(request.body());
            asio::post(self->m_front.m_io, [self, response] {
                --self->m_front.m_inFlight;
                self->Send(response);
            });
        });
    }

    std::shared_ptr<Response> Description(const EchoService& service, const Request& request) {
        // Name the address the client used, so that a toolkit loading the description calls back there.
        std::string authority(request[http::field::host]);
        if (!IsPlainAuthority(authority)) {
            beast::error_code error;
            authority = Authority(m_stream.socket().local_endpoint(error));
        }
        std::string wsdl(EmbeddedWsdl(service.Name() + ".wsdl"));
        const std::string address = "http://" + authority + "/velt/";
        for (std::size_t at = wsdl.find(kWsdlAddress); at != std::string::npos; at = wsdl.find(kWsdlAddress, at)) {
            wsdl.replace(at, kWsdlAddress.size(), address);
            at += address.size();
        }
        auto response = std::make_shared<Response>(http::status::ok, request.version());
        response->set(http::field::content_type, kXmlContentType);
        response->body() = std::move(wsdl);
        m_front.Log(m_path, "-", "description");
        return response;
    }

    void Reply(std::shared_ptr<Response> response) { Send(std::move(response)); }

    // Parse and framing errors, oversized parts, timeouts and closed connections.
    void Refuse(beast::error_code error) {
        if (error == http::error::header_limit || error == http::error::buffer_overflow)
            return FailAndClose(http::status::request_header_fields_too_large, "the request header is too large");
        if (error == http::error::body_limit)
            return FailAndClose(http::status::payload_too_large, "the request is too large");
        // A timeout has closed the socket already.
        if (error == beast::error::timeout) return Abort();
        if (error == http::error::end_of_stream || error == asio::error::operation_aborted ||
            error == asio::error::connection_reset || error == asio::error::eof ||
            error == http::error::partial_message || m_front.m_stopping)
            return Abort();
        FailAndClose(http::status::bad_request, "the request is not valid HTTP/1.1");
    }

    void FailAndClose(http::status status, std::string_view reason) {
        m_keepAlive = false;
        Fail(status, reason);
    }

    void Fail(http::status status, std::string_view reason) {
        m_front.Log(m_path.empty() ? "-" : m_path, "-", "http " + std::to_string(static_cast<int>(status)));
        auto response = std::make_shared<Response>(status, 11);
        response->set(http::field::content_type, "text/plain; charset=utf-8");
        if (status == http::status::method_not_allowed) response->set(http::field::allow, kAllowedMethods);
        response->body() = std::string(reason) + "\n";
        Send(std::move(response));
    }

    void Send(std::shared_ptr<Response> response) {
        m_phase = Phase::Answering;
        m_front.Release(std::exchange(m_reserved, 0));
        const bool keepAlive = m_keepAlive && !m_front.m_stopping;
        response->keep_alive(keepAlive);
        if (keepAlive) {
            const auto idle = std::chrono::duration_cast<std::chrono::seconds>(m_front.m_limits.idleTimeout).count();
            response->set("Keep-Alive", "timeout=" + std::to_string(std::max<long long>(1, idle)));
        }
        response->prepare_payload();
        const std::size_t size = response->body().size();
        m_stream.expires_after(kWriteTimeout + std::chrono::seconds(size / m_front.m_limits.minBodyBytesPerSecond));
        http::async_write(m_stream, *response,
                          [self = shared_from_this(), response, keepAlive](beast::error_code error, std::size_t) {
                              asio::post(self->m_front.m_io, [front = &self->m_front] { front->TrimWhenQuiet(); });
                              if (error) return self->Abort();
                              if (keepAlive && !self->m_front.m_stopping) return self->WaitForRequest();
                              self->Linger();
                          });
    }

    // Closes our side and drains what the client still sends, briefly, so that it reads the reply.
    void Linger() {
        m_phase = Phase::Closing;
        m_parser.reset();
        m_buffer.clear();
        beast::error_code ignored;
        m_stream.socket().shutdown(tcp::socket::shutdown_send, ignored);
        m_stream.expires_after(kLingerTime);
        DrainOnce();
    }

    void DrainOnce() {
        m_stream.async_read_some(m_buffer.prepare(4096),
                                 [self = shared_from_this()](beast::error_code error, std::size_t got) {
                                     self->m_drained += got;
                                     if (error || self->m_drained > kLingerBytes) return self->Abort();
                                     self->DrainOnce();
                                 });
    }

    HttpFront::Impl& m_front;
    beast::tcp_stream m_stream;
    std::string m_address;
    beast::flat_buffer m_buffer;
    std::optional<http::request_parser<http::string_body>> m_parser;
    std::string m_path;
    bool m_keepAlive = true;
    Phase m_phase = Phase::Idle;
    Clock::time_point m_idleSince = Clock::now();
    Clock::time_point m_bodyDeadline;
    std::size_t m_reserved = 0;
    std::size_t m_drained = 0;
    std::list<Connection*>::iterator m_place;
};

void HttpFront::Impl::TrimWhenQuiet() {
    if (!m_bigSinceTrim || m_bufferedBodyBytes != 0 || m_inFlight != 0 || m_stopping) return;
    m_bigSinceTrim = false;
    asio::post(m_workers, [] { malloc_trim(0); });
}

void HttpFront::Impl::Forget(Connection* connection) {
    m_connections.erase(connection->place());
    auto count = m_perAddress.find(connection->address());
    if (count != m_perAddress.end() && --count->second == 0) m_perAddress.erase(count);
}

void HttpFront::Impl::Evict(Connection* connection) {
    connection->Abort();
    Forget(connection);
    connection->m_forgotten = true;
}

int HttpFront::Impl::Bind(const std::string& host, int port) {
    beast::error_code error;
    tcp::resolver resolver(m_io);
    const auto found =
        resolver.resolve(host, std::to_string(port), tcp::resolver::numeric_service | tcp::resolver::passive, error);
    if (error || found.empty()) return -1;
    for (const auto& entry : found) {
        m_acceptor.open(entry.endpoint().protocol(), error);
        if (error) continue;
        m_acceptor.set_option(tcp::acceptor::reuse_address(true), error);
        m_acceptor.bind(entry.endpoint(), error);
        if (!error) m_acceptor.listen(kListenBacklog, error);
        if (!error) return m_acceptor.local_endpoint().port();
        m_acceptor.close();
    }
    return -1;
}

bool HttpFront::Impl::Run() {
    if (!m_acceptor.is_open()) return false;
    Accept();
    m_io.run();
    // The loop ended: connections still answering are cut off, their workers finish first.
    m_smallWorkers.join();
    m_workers.join();
    return true;
}

void HttpFront::Impl::Accept() {
    m_acceptor.async_accept([this](beast::error_code error, tcp::socket socket) {
        if (m_stopping || !m_acceptor.is_open()) return;
        if (error) {
            // Out of descriptors or the like: try again shortly rather than spin.
            m_retryAccept.expires_after(std::chrono::milliseconds(50));
            m_retryAccept.async_wait([this](beast::error_code waitError) {
                if (!waitError) Accept();
            });
            return;
        }
        Admit(std::move(socket));
        Accept();
    });
}

void HttpFront::Impl::Admit(tcp::socket socket) {
    beast::error_code error;
    const tcp::endpoint peer = socket.remote_endpoint(error);
    if (error) return;
    const std::string address = peer.address().to_string();
    // When full, a connection that waits idle makes room before a new one is turned away.
    bool room = (m_perAddress[address] < m_limits.maxConnectionsPerAddress || CloseLongestIdle(address)) &&
                (m_connections.size() < m_limits.maxConnections || CloseLongestIdle(""));
    if (!room) {
        if (m_perAddress[address] == 0) m_perAddress.erase(address);
        static constexpr std::string_view busy =
            "HTTP/1.1 503 Service Unavailable\r\nConnection: close\r\nContent-Length: 0\r\n\r\n";
        socket.non_blocking(true, error);
        socket.write_some(asio::buffer(busy.data(), busy.size()), error);
        socket.shutdown(tcp::socket::shutdown_send, error);
        return;
    }
    socket.set_option(tcp::no_delay(true), error);
    auto connection = std::make_shared<Connection>(*this, std::move(socket), address);
    ++m_perAddress[address];
    connection->place() = m_connections.insert(m_connections.end(), connection.get());
    connection->Start();
}

bool HttpFront::Impl::CloseLongestIdle(const std::string& address) {
    Connection* longest = nullptr;
    for (Connection* connection : m_connections) {
        if (connection->phase() != Phase::Idle || (!address.empty() && connection->address() != address)) continue;
        if (!longest || connection->idleSince() < longest->idleSince()) longest = connection;
    }
    if (!longest) return false;
    Evict(longest);
    return true;
}

void HttpFront::Impl::BeginStop() {
    if (m_stopping) return;
    m_stopping = true;
    beast::error_code ignored;
    m_acceptor.close(ignored);
    m_retryAccept.cancel();
    // Idle connections and those still sending go now; those being answered after their reply.
    for (Connection* connection : std::vector<Connection*>(m_connections.begin(), m_connections.end())) {
        if (connection->phase() != Phase::Answering) connection->Abort();
    }
    m_stopTimer.expires_after(kStopGrace);
    m_stopTimer.async_wait([this](beast::error_code) {
        m_abandoned = true;
        m_io.stop();
    });
    PollStopped();
}

// Once no connection is left the loop would still wait for the timer: end it early.
void HttpFront::Impl::PollStopped() {
    if (m_connections.empty()) return m_io.stop();
    m_stopPoll.expires_after(std::chrono::milliseconds(20));
    m_stopPoll.async_wait([this](beast::error_code) { PollStopped(); });
}

HttpFront::HttpFront(std::vector<std::unique_ptr<EchoService>> services, RequestLog* log, HttpLimits limits)
    : m_impl(std::make_unique<Impl>(std::move(services), log, limits)) {}

HttpFront::~HttpFront() = default;

int HttpFront::Bind(const std::string& host, int port) { return m_impl->Bind(host, port); }

bool HttpFront::Run() { return m_impl->Run(); }

void HttpFront::Stop() { m_impl->Stop(); }

}  // namespace velt::server
