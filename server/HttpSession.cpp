#include "HttpSession.h"

#include <boost/asio/post.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/buffers_suffix.hpp>
#include <boost/beast/core/string.hpp>

#include <algorithm>
#include <array>
#include <utility>

namespace velt::server {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;
using Clock = std::chrono::steady_clock;

// A reply gets this long, plus the time its bytes take at the minimum rate.
constexpr auto kWriteTimeout = std::chrono::seconds(30);
// After an error reply, unread request bytes are drained this long (at most so many), so that
// the close does not reset the connection before the client has read the reply.
constexpr auto kLingerTime = std::chrono::seconds(1);
constexpr std::size_t kLingerBytes = 1024 * 1024;
constexpr std::string_view kNotHttp = "the request is not valid HTTP/1.1";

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

// The status line and fields as Beast's serializer writes them; the fields are the server's
// own, never a client's text.
void WriteHead(const HttpResponse& response, std::string& out) {
    out.clear();
    out += response.version() == 10 ? "HTTP/1.0 " : "HTTP/1.1 ";
    out += std::to_string(response.result_int());
    out += ' ';
    out += response.reason();
    out += "\r\n";
    for (const auto& field : response) {
        out += field.name_string();
        out += ": ";
        out += field.value();
        out += "\r\n";
    }
    out += "\r\n";
}

}  // namespace

HttpSession::HttpSession(ConnectionHost& host, tcp::socket socket, std::string address, LoopLoad& load)
    : m_host(host),
      m_stream(std::move(socket)),
      m_loop(m_stream.get_executor()),
      m_address(std::move(address)),
      m_load(load),
      m_buffer(host.Limits().maxHeaderBytes + 4096) {
    beast::error_code error;
    m_client = Authority(m_stream.socket().remote_endpoint(error));
    m_ownAuthority = Authority(m_stream.socket().local_endpoint(error));
    // Replies are first written straight away (Send); this makes such a write return at once
    // when the socket's buffer is full, rather than wait for room.
    m_stream.socket().non_blocking(true, error);
}

HttpSession::~HttpSession() {
    LeaveBodyPlace();
    m_host.Bodies().Release(m_reserved);
    m_host.Table().Forget(*this);
}

void HttpSession::Start(std::shared_ptr<ClientAddress> address) {
    m_clientAddress = std::move(address);
    asio::post(m_loop, [self = shared_from_this()] { self->WaitForRequest(); });
}

void HttpSession::TurnAway() {
    static constexpr std::string_view busy =
        "HTTP/1.1 503 Service Unavailable\r\nConnection: close\r\nContent-Length: 0\r\n\r\n";
    beast::error_code ignored;
    tcp::socket& socket = m_stream.socket();
    socket.non_blocking(true, ignored);
    socket.write_some(asio::buffer(busy.data(), busy.size()), ignored);
    socket.shutdown(tcp::socket::shutdown_send, ignored);
}

void HttpSession::AbortSoonUnlessAnswering() {
    asio::post(m_loop, [weak = weak_from_this()] {
        const auto self = weak.lock();
        if (self && self->m_phase != Phase::Answering) self->Abort();
    });
}

void HttpSession::DisplaceSoon() {
    // The choice was made from another thread, a moment ago: a request may have begun to
    // arrive since, or its bytes may be waiting unread, in the socket or in a read that is done
    // but whose handler is queued. So it is looked at once what is queued on its loop has run;
    // work begun is kept.
    asio::post(m_loop, [weak = weak_from_this()] {
        const auto self = weak.lock();
        if (!self) return;
        asio::post(self->m_loop, [self] {
            const Displaceable now = DisplaceableIn(self->m_phase);
            beast::error_code error;
            const bool bytesWaiting = self->m_stream.socket().available(error) > 0;
            if (now == Displaceable::Closing || (now != Displaceable::Never && !bytesWaiting)) return self->Abort();
            self->m_host.Table().Readmit(*self);
        });
    });
}

HttpSession::Displaceable HttpSession::DisplaceableIn(Phase phase) {
    switch (phase) {
        case Phase::Closing:
            return Displaceable::Closing;
        // A connection that has sent nothing yet is as good as one sending its header slowly.
        case Phase::Opened:
        case Phase::Header:
            return Displaceable::Header;
        case Phase::Idle:
            return Displaceable::Idle;
        case Phase::Body:
        case Phase::Answering:
            break;
    }
    return Displaceable::Never;
}

HttpSession::Activity HttpSession::CurrentActivity() const {
    return {DisplaceableIn(m_phase.load(std::memory_order_relaxed)), m_phaseSince.load(std::memory_order_relaxed)};
}

void HttpSession::EnterPhase(Phase phase) {
    const Phase previous = m_phase.exchange(phase, std::memory_order_relaxed);
    // A first header has been under way since the connection opened.
    if (phase == Phase::Idle || (phase == Phase::Header && previous != Phase::Opened))
        m_phaseSince.store(Clock::now(), std::memory_order_relaxed);
}

void HttpSession::Abort() {
    EnterPhase(Phase::Closing);
    LeaveBodyPlace();
    beast::error_code ignored;
    m_stream.socket().shutdown(tcp::socket::shutdown_both, ignored);
    m_stream.close();
}

void HttpSession::WaitForRequest() {
    if (m_phase != Phase::Opened) EnterPhase(Phase::Idle);
    if (m_host.Stopping()) return Abort();
    if (m_buffer.size() > 0) return ReadHeader();  // a pipelined request
    m_stream.expires_after(m_host.Limits().idleTimeout);
    m_stream.async_read_some(m_buffer.prepare(4096),
                             [self = shared_from_this()](beast::error_code error, std::size_t got) {
                                 if (error) return self->Abort();
                                 self->m_buffer.commit(got);
                                 self->ReadHeader();
                             });
}

void HttpSession::ReadHeader() {
    EnterPhase(Phase::Header);
    m_requestStarted = Clock::now();
    m_headerScanned = 0;
    m_methodSeen = false;
    m_headOnly = false;
    m_parser.emplace();
    m_parser->header_limit(static_cast<std::uint32_t>(m_host.Limits().maxHeaderBytes));
    m_parser->body_limit(kMaxRequestBytes);
    m_stream.expires_after(m_host.Limits().headerTimeout);
    ContinueHeader();
}

// The header is read here rather than by Beast, so that it is judged the same however its
// bytes are split: Beast refuses a bare LF only when it sees the whole header at once, and
// otherwise waits for a CRLF CRLF that never comes.
void HttpSession::ContinueHeader() {
    const std::string_view buffered(static_cast<const char*>(m_buffer.data().data()), m_buffer.size());
    // The request line is at the front until Beast has taken it (a line at a time): a refusal
    // to HEAD carries no body either.
    if (!m_methodSeen && buffered.size() >= 5) {
        m_headOnly = buffered.substr(0, 5) == "HEAD ";
        m_methodSeen = true;
    }
    if (HasBareLineFeed(buffered)) return FailAndClose(http::status::bad_request, kNotHttp);
    if (const beast::error_code error = ParseBuffered(); error || m_parser->is_header_done()) return OnHeader(error);
    const std::size_t room = std::min<std::size_t>(4096, m_buffer.max_size() - m_buffer.size());
    if (room == 0) return Refuse(http::error::header_limit);
    m_stream.async_read_some(m_buffer.prepare(room),
                             [self = shared_from_this()](beast::error_code error, std::size_t got) {
                                 if (error) return self->Refuse(error);
                                 self->m_buffer.commit(got);
                                 self->ContinueHeader();
                             });
}

bool HttpSession::HasBareLineFeed(std::string_view buffered) {
    for (std::size_t at = buffered.find('\n', m_headerScanned); at != std::string_view::npos;
         at = buffered.find('\n', at + 1)) {
        if (at == 0 || buffered[at - 1] != '\r') return true;
        // What follows the header's end is the body's.
        if (at >= 3 && buffered.substr(at - 3, 4) == "\r\n\r\n") return false;
    }
    m_headerScanned = buffered.size();
    return false;
}

void HttpSession::OnHeader(beast::error_code error) {
    if (error) return Refuse(error);
    const HttpRequest& request = m_parser->get();
    m_path = std::string(TargetPath(request.target()));
    m_keepAlive = request.keep_alive();
    m_headOnly = request.method() == http::verb::head;
    m_headerFields = static_cast<std::size_t>(std::distance(request.begin(), request.end()));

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
    m_bodyStarted = Clock::now();
    m_bodyDeadline = m_bodyStarted + m_host.Limits().bodyTimeout;
    if (const beast::error_code error = ParseBuffered()) return Refuse(error);
    if (!ReserveOrRefuse(m_parser->get().body().capacity())) return;
    if (m_parser->is_done()) return Answer();
    if (!TakeBodyPlaceOrRefuse()) return;
    // A 1xx reply is for HTTP/1.1 clients only; a 1.0 client sends its body in any case.
    if (request.version() >= 11 && beast::iequals(request[http::field::expect], "100-continue")) {
        auto proceed = std::make_shared<http::response<http::empty_body>>(http::status::continue_, request.version());
        m_stream.expires_after(m_host.Limits().bodyTimeout);
        http::async_write(m_stream, *proceed,
                          [self = shared_from_this(), proceed](beast::error_code error, std::size_t) {
                              if (error) return self->Abort();
                              self->ReadBody();
                          });
        return;
    }
    ReadBody();
}

// The bytes already read go to the parser here: Beast's reads would parse them too, but only
// after a round through the loop with a timer set, which costs more than a small request's
// SOAP work. The header is parsed alone, so that it is judged before any of the body is taken.
beast::error_code HttpSession::ParseBuffered() {
    beast::error_code error;
    while (m_buffer.size() > 0 && !m_parser->is_done()) {
        const bool hadHeader = m_parser->is_header_done();
        const std::size_t used = m_parser->put(m_buffer.data(), error);
        m_buffer.consume(used);
        m_headerScanned -= std::min(m_headerScanned, used);
        if (error == http::error::need_more) return {};
        if (error) return error;
        if (used == 0 || (!hadHeader && m_parser->is_header_done())) return {};
    }
    return {};
}

// The body is held whole until it is answered. What a large one holds counts against a budget
// shared by all connections as its bytes arrive, so that many large requests at once get 503
// rather than the memory; every body still arriving takes a place of its address's and the
// server's, so that slow senders cannot take them all.
void HttpSession::ReadBody() {
    if (const beast::error_code error = ParseBuffered()) return Refuse(error);
    if (!ReserveOrRefuse(m_parser->get().body().capacity())) return;
    if (m_parser->is_done()) return Answer();
    EnterPhase(Phase::Body);
    // Each byte buys the time it takes at the minimum rate: a slow but steady sender gets
    // through. A trickle runs out of time sooner, once it falls below the average rate.
    const HttpLimits& limits = m_host.Limits();
    const auto trickleDeadline =
        m_bodyStarted + limits.bodyGrace +
        std::chrono::microseconds(m_parser->get().body().size() * 1000000 / limits.minBodyAverageBytesPerSecond);
    const auto deadline = std::min(m_bodyDeadline, trickleDeadline);
    const auto now = Clock::now();
    if (deadline <= now) return Abort();
    m_stream.expires_after(deadline - now);
    http::async_read_some(
        m_stream, m_buffer, *m_parser, [self = shared_from_this()](beast::error_code error, std::size_t got) {
            if (error) return self->Refuse(error);
            self->m_bodyDeadline +=
                std::chrono::microseconds(got * 1000000 / self->m_host.Limits().minBodyBytesPerSecond);
            self->ReadBody();
        });
}

bool HttpSession::TakeBodyPlaceOrRefuse() {
    if (m_hasBodyPlace) return true;
    if (!m_host.Bodies().TakePlace(*m_clientAddress)) {
        FailAndClose(http::status::service_unavailable, "too many requests under way at once");
        return false;
    }
    m_hasBodyPlace = true;
    return true;
}

void HttpSession::LeaveBodyPlace() {
    if (std::exchange(m_hasBodyPlace, false)) m_host.Bodies().ReleasePlace(*m_clientAddress);
}

bool HttpSession::ReserveOrRefuse(std::size_t total) {
    if (total < kSmallRequestBytes || total <= m_reserved) return true;
    if (!m_host.Bodies().Reserve(total - m_reserved)) {
        FailAndClose(http::status::service_unavailable, "too many large requests at once");
        return false;
    }
    m_reserved = total;
    return true;
}

void HttpSession::Answer() {
    EnterPhase(Phase::Answering);
    LeaveBodyPlace();
    HttpRequest request = m_parser->release();
    m_parser.reset();
    // Beast adds a chunked body's trailer to the header's fields: what comes after the body is
    // no part of the header, and is dropped.
    auto trailer = request.begin();
    std::advance(trailer, m_headerFields);
    while (trailer != request.end()) trailer = request.erase(trailer);
    const RequestRouter& router = m_host.Router();
    RequestOrigin origin = Origin();
    if (!router.AsksForSoapWork(request, m_path)) return Send(router.Answer(request, origin));
    // A small request is answered here: the hop to a thread and back would cost more than
    // its SOAP work, and no client's request waits behind another client's queue. Not so when
    // its address's work has lately been costly, nor when its address holds every loop but
    // one: then the other clients' connections would wait behind it.
    ClientAddress& address = *m_clientAddress;
    const auto maxLoops = static_cast<unsigned>(std::max<std::size_t>(1, m_host.Limits().loops - 1));
    const auto now = Clock::now();
    if (request.body().size() < kSmallRequestBytes && address.EnterLoop(now, maxLoops)) {
        m_load.Enter(now);
        const auto cpu = ClientAddress::CpuTime();
        auto response = router.Answer(request, origin);
        // Its CPU time is at most the time it took: looked at only when that was long.
        const auto end = Clock::now();
        if (end - now >= ClientAddress::kCostlyRequest) address.Took(ClientAddress::CpuTime() - cpu, end);
        m_load.Leave();
        address.LeaveLoop();
        return Send(std::move(response));
    }
    m_stream.expires_never();
    m_host.AnswerOnWorker(
        m_address, m_loop,
        [&router, address = m_clientAddress, request = std::move(request), origin = std::move(origin)]() mutable {
            const auto cpu = ClientAddress::CpuTime();
            auto response = router.Answer(request, origin);
            address->Took(ClientAddress::CpuTime() - cpu, Clock::now());
            return response;
        },
        [self = shared_from_this()](std::shared_ptr<HttpResponse> response) { self->Send(std::move(response)); });
}

RequestOrigin HttpSession::Origin() const { return {m_path, m_client, m_ownAuthority, m_requestStarted}; }

void HttpSession::Refuse(beast::error_code error) {
    if (error == http::error::header_limit || error == http::error::buffer_overflow)
        return FailAndClose(http::status::request_header_fields_too_large, "the request header is too large");
    if (error == http::error::body_limit)
        return FailAndClose(http::status::payload_too_large, "the request is too large");
    // A timeout has closed the socket already.
    if (error == beast::error::timeout) return Abort();
    if (error == http::error::end_of_stream || error == asio::error::operation_aborted ||
        error == asio::error::connection_reset || error == asio::error::eof || error == http::error::partial_message ||
        m_host.Stopping())
        return Abort();
    FailAndClose(http::status::bad_request, kNotHttp);
}

void HttpSession::FailAndClose(http::status status, std::string_view reason) {
    m_keepAlive = false;
    Fail(status, reason);
}

void HttpSession::Fail(http::status status, std::string_view reason) {
    Send(m_host.Router().Refuse(status, reason, Origin()));
}

void HttpSession::Send(std::shared_ptr<HttpResponse> response) {
    EnterPhase(Phase::Answering);
    LeaveBodyPlace();
    m_host.Bodies().Release(std::exchange(m_reserved, 0));
    const bool keepAlive = m_keepAlive && !m_host.Stopping();
    response->keep_alive(keepAlive);
    if (keepAlive) {
        const auto idle = std::chrono::duration_cast<std::chrono::seconds>(m_host.Limits().idleTimeout).count();
        response->set("Keep-Alive", "timeout=" + std::to_string(std::max<long long>(1, idle)));
    }
    response->prepare_payload();
    // Content-Length still says what the body would be; the client expects no body bytes.
    if (m_headOnly) response->body().clear();
    // Header and body go out in one gather write; Beast's serializer cost more than the SOAP
    // work of a small request. Most replies fit the socket's buffer and are written at once,
    // without a write operation, its timer and a round through the loop.
    WriteHead(*response, m_replyHead);
    const std::array<asio::const_buffer, 2> wire{asio::buffer(m_replyHead), asio::buffer(response->body())};
    beast::error_code error;
    const std::size_t written = m_stream.socket().write_some(wire, error);
    if (!error && written == asio::buffer_size(wire)) {
        // A pipelined request waits for the next round, so that a client's burst of them does
        // not nest one answer inside another.
        if (m_buffer.size() > 0 && keepAlive)
            return asio::post(m_loop, [self = shared_from_this()] { self->Sent(true); });
        return Sent(keepAlive);
    }
    if (error && error != asio::error::would_block && error != asio::error::try_again) return Abort();
    beast::buffers_suffix<std::array<asio::const_buffer, 2>> rest(wire);
    rest.consume(written);
    const std::size_t size = response->body().size();
    m_stream.expires_after(kWriteTimeout + std::chrono::seconds(size / m_host.Limits().minBodyBytesPerSecond));
    asio::async_write(m_stream, rest,
                      [self = shared_from_this(), response, keepAlive](beast::error_code error, std::size_t) {
                          if (error) return self->Abort();
                          self->Sent(keepAlive);
                      });
}

void HttpSession::Sent(bool keepAlive) {
    if (keepAlive && !m_host.Stopping()) return WaitForRequest();
    Linger();
}

void HttpSession::Linger() {
    EnterPhase(Phase::Closing);
    m_parser.reset();
    m_buffer.clear();
    beast::error_code ignored;
    m_stream.socket().shutdown(tcp::socket::shutdown_send, ignored);
    m_stream.expires_after(kLingerTime);
    DrainOnce();
}

void HttpSession::DrainOnce() {
    m_stream.async_read_some(m_buffer.prepare(4096),
                             [self = shared_from_this()](beast::error_code error, std::size_t got) {
                                 self->m_drained += got;
                                 if (error || self->m_drained > kLingerBytes) return self->Abort();
                                 self->DrainOnce();
                             });
}

}  // namespace velt::server
