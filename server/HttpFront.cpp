#include "HttpFront.h"

#include "BodyBudget.h"
#include "ConnectionTable.h"
#include "HttpSession.h"
#include "RequestRouter.h"
#include "TurnTakingQueue.h"

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/signal_set.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/thread_pool.hpp>

#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <thread>
#include <utility>

namespace velt::server {
namespace {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;

constexpr int kListenBacklog = 1024;
// How long a stop waits for replies under way before it closes everything.
constexpr auto kStopGrace = std::chrono::seconds(3);

std::size_t UsableCpus() {
    cpu_set_t cpus;
    if (sched_getaffinity(0, sizeof cpus, &cpus) == 0) return std::max(1, CPU_COUNT(&cpus));
    return std::max(1u, std::thread::hardware_concurrency());
}

// Runs a loop until it stops; with nothing ready it looks again for `spin` before sleeping.
void RunLoop(asio::io_context& loop, std::chrono::microseconds spin) {
    if (spin.count() <= 0) {
        loop.run();
        return;
    }
    while (!loop.stopped()) {
        if (loop.poll_one() > 0) continue;
        const auto until = std::chrono::steady_clock::now() + spin;
        bool ran = false;
        while (!ran && !loop.stopped() && std::chrono::steady_clock::now() < until) ran = loop.poll_one() > 0;
        if (!ran) loop.run_one();
    }
}

}  // namespace

// The loops, the listener and the workers. Each connection lives on one loop, which reads its
// requests, answers the small ones and writes the replies; the listener, the stop and the
// signals have a loop of their own, so that a newcomer is admitted whatever the other loops
// are busy with.
class HttpFront::Impl final : public ConnectionHost {
public:
    Impl(std::vector<std::unique_ptr<EchoService>> services, RequestLog* log, HttpLimits limits);
    ~Impl() {
        m_workers.join();
        // The loops' destruction frees the connections they still hold, and the last of them
        // would run the stop's WhenEmpty on loops already gone.
        m_loopsEnded = true;
    }

    int Bind(const std::string& host, int port, std::string* whyNot);
    bool Run();
    void Stop() {
        asio::post(Listener(), [this] { BeginStop(); });
    }
    void StopOnSignals();

    const HttpLimits& Limits() const override { return m_limits; }
    ConnectionTable& Table() override { return m_table; }
    BodyBudget& Bodies() override { return m_bodies; }
    bool Stopping() const override { return m_stopping; }
    const RequestRouter& Router() const override { return m_router; }
    void AnswerOnWorker(const std::string& address, const asio::any_io_executor& loop, Work work, Done done) override;

private:
    asio::io_context& Listener() { return m_listener; }
    void Accept();
    void Admit(tcp::socket accepted);
    // The next loop in turn that is not inside one request's SOAP work, if there is one.
    std::size_t ChooseLoop();
    void BeginStop();
    void StopLoops();

    // Declared so that the loops go first: the connections their pending handlers still hold
    // then find the table, the router and the workers in place.
    const HttpLimits m_limits;  // with the numbers of loops and workers made real
    const RequestRouter m_router;
    ConnectionTable m_table{m_limits};
    BodyBudget m_bodies{m_limits.maxBufferedBodyBytes, m_limits.maxBodiesUnderWay,
                        m_limits.maxBodiesUnderWayPerAddress};
    std::atomic<bool> m_stopping{false};
    std::atomic<bool> m_abandoned{false};
    std::atomic<bool> m_loopsEnded{false};
    TurnTakingQueue m_workQueue;
    asio::thread_pool m_workers;
    std::vector<std::unique_ptr<asio::io_context>> m_loops;
    std::vector<LoopLoad> m_loads{m_limits.loops};
    std::vector<asio::executor_work_guard<asio::io_context::executor_type>> m_keepLoops;
    std::size_t m_nextLoop = 0;
    asio::io_context m_listener{1};
    tcp::acceptor m_acceptor{Listener()};
    asio::steady_timer m_retryAccept{Listener()};
    asio::steady_timer m_stopTimer{Listener()};
    asio::signal_set m_signals{Listener()};
};

HttpFront::Impl::Impl(std::vector<std::unique_ptr<EchoService>> services, RequestLog* log, HttpLimits limits)
    : m_limits([&] {
          if (limits.loops == 0) limits.loops = UsableCpus();
          if (limits.workers == 0) limits.workers = std::clamp<std::size_t>(UsableCpus(), 4, 8);
          return limits;
      }()),
      m_router(std::move(services), log, limits.requestTimeout),
      m_workers(m_limits.workers),
      m_loops([&] {
          std::vector<std::unique_ptr<asio::io_context>> loops(m_limits.loops);
          for (auto& loop : loops) loop = std::make_unique<asio::io_context>(1);
          return loops;
      }()) {
    for (auto& loop : m_loops) m_keepLoops.push_back(asio::make_work_guard(*loop));
}

void HttpFront::Impl::AnswerOnWorker(const std::string& address, const asio::any_io_executor& loop, Work work,
                                     Done done) {
    m_workQueue.Push(address, [this, loop, work = std::move(work), done = std::move(done)]() mutable {
        // Once the stop's grace ran out nobody would get the reply. Either way `done` (and the
        // connection it holds) goes back to the loop, so that it is never freed on this thread;
        // a stopped loop frees it when it is destroyed.
        std::shared_ptr<HttpResponse> response = m_abandoned ? nullptr : work();
        asio::post(loop, [response = std::move(response), done = std::exchange(done, nullptr)] {
            if (response) done(response);
        });
    });
    asio::post(m_workers, [this] { m_workQueue.Pop()(); });
}

int HttpFront::Impl::Bind(const std::string& host, int port, std::string* whyNot) {
    boost::system::error_code error;
    tcp::resolver resolver(Listener());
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
    std::vector<std::thread> loops;
    for (const auto& loop : m_loops)
        loops.emplace_back([this, loop = loop.get()] { RunLoop(*loop, m_limits.spinBeforeSleep); });
    // Admitting waits for nothing but the accept: no spin.
    m_listener.run();
    for (std::thread& loop : loops) loop.join();
    // The loops ended: connections still answering are cut off, their workers finish first.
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

void HttpFront::Impl::Admit(tcp::socket accepted) {
    boost::system::error_code error;
    const tcp::endpoint peer = accepted.remote_endpoint(error);
    if (error) return;
    accepted.set_option(tcp::no_delay(true), error);
    const std::size_t index = ChooseLoop();
    const auto protocol = accepted.local_endpoint(error).protocol();
    if (error) return;
    const auto handle = accepted.release(error);
    if (error) return;
    // Accepted on the listener's loop, served on the chosen one.
    tcp::socket socket(*m_loops[index]);
    socket.assign(protocol, handle, error);
    if (error) return static_cast<void>(::close(handle));
    auto connection =
        std::make_shared<HttpSession>(*this, std::move(socket), peer.address().to_string(), m_loads[index]);
    auto address = m_table.Admit(*connection);
    if (!address) return connection->TurnAway();
    connection->Start(std::move(address));
}

std::size_t HttpFront::Impl::ChooseLoop() {
    // A loop busy this long with one request is likely to be busy a while yet.
    constexpr auto kBusy = std::chrono::milliseconds(1);
    const auto now = std::chrono::steady_clock::now();
    std::size_t chosen = m_nextLoop;
    for (std::size_t i = 0; i < m_loops.size(); ++i) {
        const std::size_t candidate = (m_nextLoop + i) % m_loops.size();
        if (!m_loads[candidate].BusyLongerThan(kBusy, now)) {
            chosen = candidate;
            break;
        }
    }
    m_nextLoop = (chosen + 1) % m_loops.size();
    return chosen;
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
        StopLoops();
    });
    m_table.WhenEmpty([this] { StopLoops(); });
}

void HttpFront::Impl::StopLoops() {
    if (m_loopsEnded) return;
    for (auto& loop : m_loops) loop->stop();
    m_listener.stop();
}

HttpFront::HttpFront(std::vector<std::unique_ptr<EchoService>> services, RequestLog* log, HttpLimits limits)
    : m_impl(std::make_unique<Impl>(std::move(services), log, limits)) {}

HttpFront::~HttpFront() = default;

int HttpFront::Bind(const std::string& host, int port, std::string* whyNot) { return m_impl->Bind(host, port, whyNot); }

bool HttpFront::Run() { return m_impl->Run(); }

void HttpFront::Stop() { m_impl->Stop(); }

void HttpFront::StopOnSignals() { m_impl->StopOnSignals(); }

}  // namespace velt::server
