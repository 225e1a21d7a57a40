#include "HttpFront.h"

#include "ConnectionTable.h"
#include "HttpSession.h"
#include "ServiceDescription.h"

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/signal_set.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/thread_pool.hpp>

#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <utility>

namespace velt::server {
namespace {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;

constexpr int kListenBacklog = 1024;
// How long a stop waits for replies under way before it closes everything.
constexpr auto kStopGrace = std::chrono::seconds(3);

}  // namespace

// The loop, the listener and the workers. Everything but the workers' SOAP work runs on the
// loop thread.
class HttpFront::Impl final : public ConnectionHost {
public:
    Impl(std::vector<std::unique_ptr<EchoService>> services, RequestLog* log, HttpLimits limits)
        : m_services(std::move(services)),
          m_log(log),
          m_limits(limits),
          m_indexPage(ServiceIndexPage(m_services)),
          m_workers(std::max<std::size_t>(1, limits.workers)) {}
    ~Impl() {
        m_smallWorkers.join();
        m_workers.join();
    }

    int Bind(const std::string& host, int port, std::string* whyNot);
    bool Run();
    void Stop() {
        asio::post(m_io, [this] { BeginStop(); });
    }
    void StopOnSignals();

    const HttpLimits& Limits() const override { return m_limits; }
    ConnectionTable& Table() override { return m_table; }
    bool Stopping() const override { return m_stopping; }
    const EchoService* ServiceAt(std::string_view path) const override;
    void Log(const LoggedRequest& request) override {
        if (m_log) m_log->Write(request);
    }
    const std::string& IndexPage() const override { return m_indexPage; }
    void AnswerOnWorker(std::size_t requestBytes, Work work, Done done) override;
    void ReplyWritten() override;

private:
    void Accept();
    void Admit(tcp::socket socket);
    void BeginStop();

    // Declared so that the event loop goes first: the connections its pending handlers still
    // hold then find the table, the services and the pools in place.
    std::vector<std::unique_ptr<EchoService>> m_services;
    RequestLog* m_log;
    const HttpLimits m_limits;
    const std::string m_indexPage;
    ConnectionTable m_table{m_limits};
    std::size_t m_inFlight = 0;
    bool m_stopping = false;
    std::atomic<bool> m_abandoned{false};
    asio::thread_pool m_workers;
    asio::thread_pool m_smallWorkers{2};
    asio::io_context m_io{1};
    tcp::acceptor m_acceptor{m_io};
    asio::steady_timer m_retryAccept{m_io};
    asio::steady_timer m_stopTimer{m_io};
    asio::signal_set m_signals{m_io};
};

const EchoService* HttpFront::Impl::ServiceAt(std::string_view path) const {
    for (const auto& service : m_services) {
        if (path == "/velt/" + service->Name()) return service.get();
    }
    return nullptr;
}

void HttpFront::Impl::AnswerOnWorker(std::size_t requestBytes, Work work, Done done) {
    ++m_inFlight;
    asio::thread_pool& lane = requestBytes < kSmallRequestBytes ? m_smallWorkers : m_workers;
    asio::post(lane, [this, work = std::move(work), done = std::move(done)]() mutable {
        // Once the stop's grace ran out nobody would get the reply. Either way `done` (and the
        // connection it holds) goes back to the loop, so that it is never freed on this thread;
        // a stopped loop frees it when it is destroyed.
        std::shared_ptr<HttpResponse> response = m_abandoned ? nullptr : work();
        asio::post(m_io, [this, response = std::move(response), done = std::exchange(done, nullptr)] {
            --m_inFlight;
            if (response) done(response);
        });
    });
}

// After a burst of large requests, hands the freed memory back to the system. Posted, so that
// a connection ending with this reply has released its body first.
void HttpFront::Impl::ReplyWritten() {
    asio::post(m_io, [this] {
        if (m_inFlight == 0 && !m_stopping && m_table.TakeTrimDue()) asio::post(m_workers, [] { malloc_trim(0); });
    });
}

int HttpFront::Impl::Bind(const std::string& host, int port, std::string* whyNot) {
    boost::system::error_code error;
    tcp::resolver resolver(m_io);
    const auto found =
        resolver.resolve(host, std::to_string(port), tcp::resolver::numeric_service | tcp::resolver::passive, error);
    if (error || found.empty()) {
        if (whyNot) *whyNot = error ? error.message() : "the address resolves to nothing";
        return -1;
    }
    for (const auto& entry : found) {
        m_acceptor.open(entry.endpoint().protocol(), error);
        if (error) continue;
        m_acceptor.set_option(tcp::acceptor::reuse_address(true), error);
        m_acceptor.bind(entry.endpoint(), error);
        if (!error) m_acceptor.listen(kListenBacklog, error);
        if (!error) return m_acceptor.local_endpoint().port();
        m_acceptor.close();
    }
    if (whyNot) *whyNot = error.message();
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

void HttpFront::Impl::StopOnSignals() {
    m_signals.add(SIGINT);
    m_signals.add(SIGTERM);
    m_signals.async_wait([this](boost::system::error_code error, int) {
        if (!error) BeginStop();
    });
}

void HttpFront::Impl::Accept() {
    m_acceptor.async_accept([this](boost::system::error_code error, tcp::socket socket) {
        if (m_stopping || !m_acceptor.is_open()) return;
        if (error) {
            // Out of descriptors or the like: try again shortly rather than spin.
            m_retryAccept.expires_after(std::chrono::milliseconds(50));
            m_retryAccept.async_wait([this](boost::system::error_code waitError) {
                if (!waitError) Accept();
            });
            return;
        }
        Admit(std::move(socket));
        Accept();
    });
}

void HttpFront::Impl::Admit(tcp::socket socket) {
    boost::system::error_code error;
    const tcp::endpoint peer = socket.remote_endpoint(error);
    if (error) return;
    const std::string address = peer.address().to_string();
    if (!m_table.MakeRoom(address)) {
        static constexpr std::string_view busy =
            "HTTP/1.1 503 Service Unavailable\r\nConnection: close\r\nContent-Length: 0\r\n\r\n";
        socket.non_blocking(true, error);
        socket.write_some(asio::buffer(busy.data(), busy.size()), error);
        socket.shutdown(tcp::socket::shutdown_send, error);
        return;
    }
    socket.set_option(tcp::no_delay(true), error);
    auto connection = std::make_shared<HttpSession>(*this, std::move(socket), address);
    m_table.Add(*connection);
    connection->Start();
}

void HttpFront::Impl::BeginStop() {
    if (m_stopping) return;
    m_stopping = true;
    boost::system::error_code ignored;
    m_acceptor.close(ignored);
    m_retryAccept.cancel();
    m_signals.cancel(ignored);
    // Idle connections and those still sending go now; those being answered after their reply.
    m_table.AbortUnanswered();
    m_stopTimer.expires_after(kStopGrace);
    m_stopTimer.async_wait([this](boost::system::error_code error) {
        if (error) return;
        m_abandoned = true;
        m_io.stop();
    });
    m_table.WhenEmpty([this] { m_io.stop(); });
}

HttpFront::HttpFront(std::vector<std::unique_ptr<EchoService>> services, RequestLog* log, HttpLimits limits)
    : m_impl(std::make_unique<Impl>(std::move(services), log, limits)) {}

HttpFront::~HttpFront() = default;

int HttpFront::Bind(const std::string& host, int port, std::string* whyNot) { return m_impl->Bind(host, port, whyNot); }

bool HttpFront::Run() { return m_impl->Run(); }

void HttpFront::Stop() { m_impl->Stop(); }

void HttpFront::StopOnSignals() { m_impl->StopOnSignals(); }

}  // namespace velt::server
