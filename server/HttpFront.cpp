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
        : services_(std::move(services)), log_(log), limits_(limits), workers_(std::max<std::size_t>(1, limits.workers)) {}
    ~Impl() {
        smallWorkers_.join();
        workers_.join();
    }

    int Bind(const std::string& host, int port);
    bool Run();
    void Stop() {
        asio::post(io_, [this] { BeginStop(); });
    }

    // Called from the connections, on the event loop thread.
    const EchoService* ServiceAt(std::string_view path) const {
        for (const auto& service : services_) {
            if (path == "/velt/" + service->Name()) return service.get();
        }
        return nullptr;
    }
    void Log(std::string_view path, std::string_view operation, std::string_view verdict) {
        if (log_) log_->Write(path.empty() ? "-" : path, operation, verdict);
    }
    bool Reserve(std::size_t bytes) {
        if (bytes > limits_.maxBufferedBodyBytes - bufferedBodyBytes_) return false;
        bufferedBodyBytes_ += bytes;
        if (bytes >= kLargeBody) bigSinceTrim_ = true;
        return true;
    }
    void Release(std::size_t bytes) { bufferedBodyBytes_ -= bytes; }
    // After a burst of large requests, hands the freed memory back to the system.
    void TrimWhenQuiet();
    void Forget(Connection* connection);
    // Closes a connection now and frees its places at once; its handlers end it later.
    void Evict(Connection* connection);

    static constexpr std::size_t kLargeBody = 1024 * 1024;

    // Declared so that the event loop goes first: the connections its pending handlers still
    // hold then find the registry and the pool in place.
    std::vector<std::unique_ptr<EchoService>> services_;
    RequestLog* log_;
    const HttpLimits limits_;
    std::list<Connection*> connections_;
    std::unordered_map<std::string, std::size_t> perAddress_;
    std::size_t bufferedBodyBytes_ = 0;
    std::size_t inFlight_ = 0;
    bool bigSinceTrim_ = false;
    bool stopping_ = false;
    std::atomic<bool> abandoned_{false};
    asio::thread_pool workers_;
    // Small requests have a lane of their own, so that they never queue behind large ones.
    asio::thread_pool smallWorkers_{2};
    asio::io_context io_{1};

private:
    void Accept();
    void Admit(tcp::socket socket);
    void BeginStop();
    // Closes the connection that has waited longest for a next request, among those of one
    // address (or all, for an empty address); false if none waits.
    bool CloseLongestIdle(const std::string& address);

    void PollStopped();

    tcp::acceptor acceptor_{io_};
    asio::steady_timer retryAccept_{io_};
    asio::steady_timer stopTimer_{io_};
    asio::steady_timer stopPoll_{io_};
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
        : front_(front), stream_(std::move(socket)), address_(std::move(address)),
          buffer_(front.limits_.maxHeaderBytes + 4096) {}
    ~Connection() {
        front_.Release(reserved_);
        if (!forgotten_) front_.Forget(this);
    }

    void Start() { WaitForRequest(); }

    Phase phase() const { return phase_; }
    const std::string& address() const { return address_; }
    Clock::time_point idleSince() const { return idleSince_; }
    std::list<Connection*>::iterator& place() { return place_; }
    bool forgotten_ = false;

    // Closes at once: used on idle connections under pressure and on a stop.
    void Abort() {
        phase_ = Phase::Closing;
        beast::error_code ignored;
        stream_.socket().shutdown(tcp::socket::shutdown_both, ignored);
        stream_.close();
    }

private:
    void WaitForRequest() {
        phase_ = Phase::Idle;
        idleSince_ = Clock::now();
        if (front_.stopping_) return Abort();
        if (buffer_.size() > 0) return ReadHeader();  // a pipelined request
        stream_.expires_after(front_.limits_.idleTimeout);
        stream_.async_read_some(buffer_.prepare(4096), [self = shared_from_this()](beast::error_code error, std::size_t got) {
            if (error) return self->Abort();
            self->buffer_.commit(got);
            self->ReadHeader();
        });
    }

    void ReadHeader() {
        phase_ = Phase::Header;
        parser_.emplace();
        parser_->header_limit(static_cast<std::uint32_t>(front_.limits_.maxHeaderBytes));
        parser_->body_limit(HttpFront::kMaxRequestBytes);
        stream_.expires_after(front_.limits_.headerTimeout);
        http::async_read_header(stream_, buffer_, *parser_, [self = shared_from_this()](beast::error_code error, std::size_t) {
            self->OnHeader(error);
        });
    }

    void OnHeader(beast::error_code error) {
        if (error) return Refuse(error);
        const Request& request = parser_->get();
        path_ = std::string(TargetPath(request.target()));
        keepAlive_ = request.keep_alive();

        const auto hosts = request.count(http::field::host);
        if ((request.version() >= 11 && hosts == 0) || hosts > 1 ||
            (hosts == 1 && !IsValidHost(request[http::field::host])))
            return FailAndClose(http::status::bad_request, "a request needs one valid Host header");
        if (request.count(http::field::transfer_encoding) > 0 && !parser_->chunked())
            return FailAndClose(http::status::bad_request, "the body's framing is not chunked");
        if (parser_->chunked() && !beast::iequals(request[http::field::transfer_encoding], "chunked"))
            return FailAndClose(http::status::not_implemented, "only the chunked transfer coding is understood");
        for (const auto& field : request) {
            if (field.name() == http::field::content_encoding && !beast::iequals(field.value(), "identity"))
                return FailAndClose(http::status::unsupported_media_type, "a body must not be content-encoded");
        }
        // The body is held whole until it is answered; a large one counts against a budget
        // shared by all connections, so that many large requests at once get 503 rather than
        // the memory. Small ones are bounded by the number of connections, and never turned away.
        const std::size_t length = parser_->content_length() ? static_cast<std::size_t>(*parser_->content_length()) : 0;
        if (!Reserve(length)) return FailAndClose(http::status::service_unavailable, "too many large requests at once");

        bodyDeadline_ = Clock::now() + front_.limits_.bodyTimeout;
        if (!parser_->is_done() && beast::iequals(request[http::field::expect], "100-continue")) {
            auto proceed = std::make_shared<http::response<http::empty_body>>(http::status::continue_, request.version());
            stream_.expires_after(front_.limits_.bodyTimeout);
            http::async_write(stream_, *proceed, [self = shared_from_this(), proceed](beast::error_code error, std::size_t) {
                if (error) return self->Abort();
                self->ReadBody();
            });
            return;
        }
        ReadBody();
    }

    void ReadBody() {
        if (parser_->is_done()) return Answer();
        phase_ = Phase::Body;
        const auto now = Clock::now();
        if (bodyDeadline_ <= now) return Abort();
        stream_.expires_after(bodyDeadline_ - now);
        http::async_read_some(stream_, buffer_, *parser_, [self = shared_from_this()](beast::error_code error, std::size_t got) {
            if (error) return self->Refuse(error);
            // Each byte buys the time it takes at the minimum rate: a slow but steady sender
            // gets through, a trickle runs out of time.
            self->bodyDeadline_ += std::chrono::microseconds(got * 1000000 / self->front_.limits_.minBodyBytesPerSecond);
            if (!self->Reserve(self->parser_->get().body().size()))
                return self->FailAndClose(http::status::service_unavailable, "too many large requests at once");
            self->ReadBody();
        });
    }

    // Makes sure that a body of this total size is covered by the budget.
    bool Reserve(std::size_t total) {
        if (total < kSmallRequestBytes || total <= reserved_) return true;
        if (!front_.Reserve(total - reserved_)) return false;
        reserved_ = total;
        return true;
    }

    void Answer() {
        phase_ = Phase::Answering;
        stream_.expires_never();
        Request request = parser_->release();
        parser_.reset();
        const EchoService* service = front_.ServiceAt(path_);
        if (!service) return Fail(http::status::not_found, "no service at this path");
        if (request.method() == http::verb::get) return Reply(Description(*service, request));
        if (request.method() != http::verb::post) return Fail(http::status::method_not_allowed, "use POST or GET");

        // The SOAP work runs on the pool; the reply comes back to the event loop.
        ++front_.inFlight_;
        asio::thread_pool& lane = request.body().size() < kSmallRequestBytes ? front_.smallWorkers_ : front_.workers_;
        asio::post(lane, [self = shared_from_this(), service, request = std::move(request)]() mutable {
            // The stop's grace ran out: nobody would get the reply. The connection goes back to
            // the (stopped) loop, so that it is never freed on this thread.
            if (self->front_.abandoned_) return asio::post(self->front_.io_, [self] {});
            std::optional<std::string> soapAction;
            if (request.count("SOAPAction")) soapAction = std::string(request["SOAPAction"]);
            auto response = std::make_shared<Response>(http::status::ok, request.version());
            try {
                EchoOutcome outcome =
                    AnswerSoapRequest(*service, request[http::field::content_type], soapAction, request.body());
                self->front_.Log(self->path_, outcome.operation, outcome.verdict);
                response->result(static_cast<http::status>(outcome.httpStatus));
                response->set(http::field::content_type, kXmlContentType);
                response->body() = std::move(outcome.envelope);
            } catch (const std::exception&) {
                // Out of memory and the like: this request fails, the server goes on.
                self->front_.Log(self->path_, "-", "http 500");
                response->result(http::status::internal_server_error);
                response->set(http::field::content_type, "text/plain; charset=utf-8");
                response->body() = "the request could not be answered\n";
            }
            std::string().swap(request.body());
            asio::post(self->front_.io_, [self, response] {
                --self->front_.inFlight_;
                self->Send(response);
            });
        });
    }

    std::shared_ptr<Response> Description(const EchoService& service, const Request& request) {
        // Name the address the client used, so that a toolkit loading the description calls back there.
        std::string authority(request[http::field::host]);
        if (!IsPlainAuthority(authority)) {
            beast::error_code error;
            authority = Authority(stream_.socket().local_endpoint(error));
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
        front_.Log(path_, "-", "description");
        return response;
    }

    void Reply(std::shared_ptr<Response> response) { Send(std::move(response)); }

    // Parse and framing errors, oversized parts, timeouts and closed connections.
    void Refuse(beast::error_code error) {
        if (error == http::error::header_limit || error == http::error::buffer_overflow)
            return FailAndClose(http::status::request_header_fields_too_large, "the request header is too large");
        if (error == http::error::body_limit) return FailAndClose(http::status::payload_too_large, "the request is too large");
        // A timeout has closed the socket already.
        if (error == beast::error::timeout) return Abort();
        if (error == http::error::end_of_stream || error == asio::error::operation_aborted ||
            error == asio::error::connection_reset || error == asio::error::eof || error == http::error::partial_message ||
            front_.stopping_)
            return Abort();
        FailAndClose(http::status::bad_request, "the request is not valid HTTP/1.1");
    }

    void FailAndClose(http::status status, std::string_view reason) {
        keepAlive_ = false;
        Fail(status, reason);
    }

    void Fail(http::status status, std::string_view reason) {
        front_.Log(path_.empty() ? "-" : path_, "-", "http " + std::to_string(static_cast<int>(status)));
        auto response = std::make_shared<Response>(status, 11);
        response->set(http::field::content_type, "text/plain; charset=utf-8");
        if (status == http::status::method_not_allowed) response->set(http::field::allow, kAllowedMethods);
        response->body() = std::string(reason) + "\n";
        Send(std::move(response));
    }

    void Send(std::shared_ptr<Response> response) {
        phase_ = Phase::Answering;
        front_.Release(std::exchange(reserved_, 0));
        const bool keepAlive = keepAlive_ && !front_.stopping_;
        response->keep_alive(keepAlive);
        if (keepAlive) {
            const auto idle = std::chrono::duration_cast<std::chrono::seconds>(front_.limits_.idleTimeout).count();
            response->set("Keep-Alive", "timeout=" + std::to_string(std::max<long long>(1, idle)));
        }
        response->prepare_payload();
        const std::size_t size = response->body().size();
        stream_.expires_after(kWriteTimeout + std::chrono::seconds(size / front_.limits_.minBodyBytesPerSecond));
        http::async_write(stream_, *response, [self = shared_from_this(), response, keepAlive](beast::error_code error, std::size_t) {
            asio::post(self->front_.io_, [front = &self->front_] { front->TrimWhenQuiet(); });
            if (error) return self->Abort();
            if (keepAlive && !self->front_.stopping_) return self->WaitForRequest();
            self->Linger();
        });
    }

    // Closes our side and drains what the client still sends, briefly, so that it reads the reply.
    void Linger() {
        phase_ = Phase::Closing;
        parser_.reset();
        buffer_.clear();
        beast::error_code ignored;
        stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
        stream_.expires_after(kLingerTime);
        DrainOnce();
    }

    void DrainOnce() {
        stream_.async_read_some(buffer_.prepare(4096), [self = shared_from_this()](beast::error_code error, std::size_t got) {
            self->drained_ += got;
            if (error || self->drained_ > kLingerBytes) return self->Abort();
            self->DrainOnce();
        });
    }

    HttpFront::Impl& front_;
    beast::tcp_stream stream_;
    std::string address_;
    beast::flat_buffer buffer_;
    std::optional<http::request_parser<http::string_body>> parser_;
    std::string path_;
    bool keepAlive_ = true;
    Phase phase_ = Phase::Idle;
    Clock::time_point idleSince_ = Clock::now();
    Clock::time_point bodyDeadline_;
    std::size_t reserved_ = 0;
    std::size_t drained_ = 0;
    std::list<Connection*>::iterator place_;
};

void HttpFront::Impl::TrimWhenQuiet() {
    if (!bigSinceTrim_ || bufferedBodyBytes_ != 0 || inFlight_ != 0 || stopping_) return;
    bigSinceTrim_ = false;
    asio::post(workers_, [] { malloc_trim(0); });
}

void HttpFront::Impl::Forget(Connection* connection) {
    connections_.erase(connection->place());
    auto count = perAddress_.find(connection->address());
    if (count != perAddress_.end() && --count->second == 0) perAddress_.erase(count);
}

void HttpFront::Impl::Evict(Connection* connection) {
    connection->Abort();
    Forget(connection);
    connection->forgotten_ = true;
}

int HttpFront::Impl::Bind(const std::string& host, int port) {
    beast::error_code error;
    tcp::resolver resolver(io_);
    const auto found = resolver.resolve(host, std::to_string(port), tcp::resolver::numeric_service | tcp::resolver::passive, error);
    if (error || found.empty()) return -1;
    for (const auto& entry : found) {
        acceptor_.open(entry.endpoint().protocol(), error);
        if (error) continue;
        acceptor_.set_option(tcp::acceptor::reuse_address(true), error);
        acceptor_.bind(entry.endpoint(), error);
        if (!error) acceptor_.listen(kListenBacklog, error);
        if (!error) return acceptor_.local_endpoint().port();
        acceptor_.close();
    }
    return -1;
}

bool HttpFront::Impl::Run() {
    if (!acceptor_.is_open()) return false;
    Accept();
    io_.run();
    // The loop ended: connections still answering are cut off, their workers finish first.
    smallWorkers_.join();
    workers_.join();
    return true;
}

void HttpFront::Impl::Accept() {
    acceptor_.async_accept([this](beast::error_code error, tcp::socket socket) {
        if (stopping_ || !acceptor_.is_open()) return;
        if (error) {
            // Out of descriptors or the like: try again shortly rather than spin.
            retryAccept_.expires_after(std::chrono::milliseconds(50));
            retryAccept_.async_wait([this](beast::error_code waitError) {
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
    bool room = (perAddress_[address] < limits_.maxConnectionsPerAddress || CloseLongestIdle(address)) &&
                (connections_.size() < limits_.maxConnections || CloseLongestIdle(""));
    if (!room) {
        if (perAddress_[address] == 0) perAddress_.erase(address);
        static constexpr std::string_view busy =
            "HTTP/1.1 503 Service Unavailable\r\nConnection: close\r\nContent-Length: 0\r\n\r\n";
        socket.non_blocking(true, error);
        socket.write_some(asio::buffer(busy.data(), busy.size()), error);
        socket.shutdown(tcp::socket::shutdown_send, error);
        return;
    }
    socket.set_option(tcp::no_delay(true), error);
    auto connection = std::make_shared<Connection>(*this, std::move(socket), address);
    ++perAddress_[address];
    connection->place() = connections_.insert(connections_.end(), connection.get());
    connection->Start();
}

bool HttpFront::Impl::CloseLongestIdle(const std::string& address) {
    Connection* longest = nullptr;
    for (Connection* connection : connections_) {
        if (connection->phase() != Phase::Idle || (!address.empty() && connection->address() != address)) continue;
        if (!longest || connection->idleSince() < longest->idleSince()) longest = connection;
    }
    if (!longest) return false;
    Evict(longest);
    return true;
}

void HttpFront::Impl::BeginStop() {
    if (stopping_) return;
    stopping_ = true;
    beast::error_code ignored;
    acceptor_.close(ignored);
    retryAccept_.cancel();
    // Idle connections and those still sending go now; those being answered after their reply.
    for (Connection* connection : std::vector<Connection*>(connections_.begin(), connections_.end())) {
        if (connection->phase() != Phase::Answering) connection->Abort();
    }
    stopTimer_.expires_after(kStopGrace);
    stopTimer_.async_wait([this](beast::error_code) {
        abandoned_ = true;
        io_.stop();
    });
    PollStopped();
}

// Once no connection is left the loop would still wait for the timer: end it early.
void HttpFront::Impl::PollStopped() {
    if (connections_.empty()) return io_.stop();
    stopPoll_.expires_after(std::chrono::milliseconds(20));
    stopPoll_.async_wait([this](beast::error_code) { PollStopped(); });
}

HttpFront::HttpFront(std::vector<std::unique_ptr<EchoService>> services, RequestLog* log, HttpLimits limits)
    : impl_(std::make_unique<Impl>(std::move(services), log, limits)) {}

HttpFront::~HttpFront() = default;

int HttpFront::Bind(const std::string& host, int port) { return impl_->Bind(host, port); }

bool HttpFront::Run() { return impl_->Run(); }

void HttpFront::Stop() { impl_->Stop(); }

}  // namespace velt::server
