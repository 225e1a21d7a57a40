// bench_canary: how long a well-behaved client waits while others load the echo server.
//
//   bench_canary SERVER_PROGRAM [SECONDS] [LOAD...]
//
// For each load the server is started afresh (SERVER_PROGRAM --listen 127.0.0.1:0), the load
// runs from 127.0.0.1 for SECONDS (default 8), and a canary sends a valid echoString from
// 127.0.0.2 every 100 ms, each on a new connection, waiting at most 10 s for its reply, while
// four honest clients from 127.0.0.3 call echoString back to back on kept-alive connections.
// Prints one line per load: canary calls, unanswered calls, those answered within 1 s, median
// and worst latency, the honest clients' calls a second and failures, and the server's
// resident memory before, at its peak during, and 2 s after the load. The slow-header-botnet
// load comes from 200 other loopback addresses, the churn and slow-body loads from five.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "ChildProcess.h"
#include "RawHttp.h"
#include "ServerProcess.h"

using velt::test::AnnouncedPort;
using velt::test::ChildProcess;
using velt::test::CostlyRequest;
using velt::test::EchoRequest;
using velt::test::EchoStringEnvelope;
using velt::test::FloodFromOneAddress;
using velt::test::HeaderThenBody;
using velt::test::OpenConnections;
using velt::test::RawConnection;
using velt::test::SendHeaderThenBody;
using velt::test::TrickleBodiesFromFiveAddresses;
using velt::test::UndeclaredAttributesRequest;

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

const std::string kHello = EchoStringEnvelope("hello");

ChildProcess::Options ServerOptions() {
    ChildProcess::Options options;
    options.captureErr = false;
    return options;
}

struct Server {
    ChildProcess child;
    std::string port;

    // Port 0 lets the system choose a free port, so the number has to come from the first line the
    // server prints. If no line comes within 20 s, port stays empty and Run gives up on this load.
    explicit Server(const std::string& program)
        : child(program, {program, "--listen", "127.0.0.1:0"}, ServerOptions()) {
        if (child.ReadLine(Clock::now() + 20s)) port = AnnouncedPort(child.out());
    }
    // For a line such as "VmRSS: 51300 kB", substr(6) drops the label, and stol skips the blanks
    // and stops at the unit, giving 51300. Without such a line, as when the process has gone, the
    // result is -1.
    long RssKiB() const {
        std::ifstream status("/proc/" + std::to_string(child.pid()) + "/status");
        for (std::string line; std::getline(status, line);) {
            if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
        }
        return -1;
    }
};

// A client of the botnet load on a non-blocking socket of its own source address, so that
// 1,200 of them are watched by one thread.
class SlowClient {
public:
    SlowClient(std::string source, int port) : m_source(std::move(source)), m_port(port) { Reopen(); }
    SlowClient(SlowClient&& other) noexcept
        : m_source(std::move(other.m_source)),
          m_port(other.m_port),
          m_fd(std::exchange(other.m_fd, -1)),
          m_sent(other.m_sent) {}
    SlowClient(const SlowClient&) = delete;
    SlowClient& operator=(const SlowClient&) = delete;
    ~SlowClient() {
        if (m_fd >= 0) close(m_fd);
    }

    void Reopen() {
        if (m_fd >= 0) close(m_fd);
        m_sent = 0;
        m_fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        sockaddr_in local{};
        local.sin_family = AF_INET;
        inet_pton(AF_INET, m_source.c_str(), &local.sin_addr);
        sockaddr_in remote{};
        remote.sin_family = AF_INET;
        remote.sin_port = htons(static_cast<uint16_t>(m_port));
        remote.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // The source address must be bound before connecting, and leaving the local port 0 lets
        // the system choose one. On a non-blocking socket connect normally returns before the
        // connection stands, so its result isn't examined; Closed notices a refusal later.
        if (m_fd >= 0 && bind(m_fd, reinterpret_cast<sockaddr*>(&local), sizeof local) == 0)
            connect(m_fd, reinterpret_cast<sockaddr*>(&remote), sizeof remote);
    }
    // The server closed or refused it (a 503 is read and dropped).
    bool Closed() {
        if (m_fd < 0) return true;
        char chunk[4096];
        // A result of 0 is an orderly close, and EAGAIN means open with nothing to read yet. When
        // bytes of a reply arrive they are discarded and the client counts as open; the close
        // behind them shows at a later call.
        const ssize_t got = recv(m_fd, chunk, sizeof chunk, MSG_DONTWAIT);
        return got == 0 || (got < 0 && errno != EAGAIN && errno != ENOTCONN);
    }
    // Past the end of the header it goes on sending 'a', so the X-Slow value keeps growing and the
    // blank line that would finish the header never comes. m_sent moves on only when the byte was
    // taken.
    void SendNext(const std::string& header) {
        const char next = m_sent < header.size() ? header[m_sent] : 'a';
        if (m_fd >= 0 && send(m_fd, &next, 1, MSG_NOSIGNAL | MSG_DONTWAIT) == 1) ++m_sent;
    }

private:
    std::string m_source;
    int m_port;
    int m_fd = -1;
    std::size_t m_sent = 0;
};

using Connections = std::vector<std::unique_ptr<RawConnection>>;

const std::string kSlowBodyHeader =
    "POST /velt/baseDL HTTP/1.1\r\nHost: x\r\nContent-Type: text/xml\r\n"
    "SOAPAction: \"baseDL#echoString\"\r\nContent-Length: ";

// Each load runs until `end` and reopens what the server closed, as a determined client would.
const std::map<std::string, std::function<void(const std::string&, Clock::time_point)>> kLoads = {
    {"none", [](const std::string&, Clock::time_point end) { std::this_thread::sleep_until(end); }},
    {"slow-headers-600",
     [](const std::string& port, Clock::time_point end) {
         auto connections = OpenConnections(port, 600);
         while (Clock::now() < end) {
             for (auto& c : connections) {
                 if (!c->Send("X", 5ms)) c = std::make_unique<RawConnection>(port);
             }
             std::this_thread::sleep_for(1s);
         }
     }},
    {"slow-header-botnet-1200",
     [](const std::string& port, Clock::time_point end) {
         // 1,200 clients, 6 from each of 127.0.1.1 to 127.0.1.200, each sending its header at a
         // byte a second (a header never complete) and reconnecting as soon as it is closed:
         // a place the server frees is taken again within 100 ms.
         const std::string header = "POST /velt/baseDL HTTP/1.1\r\nX-Slow: ";
         constexpr int kAddresses = 200;
         constexpr int kEach = 6;
         std::vector<SlowClient> clients;
         for (int i = 0; i < kAddresses * kEach; ++i)
             clients.emplace_back("127.0.1." + std::to_string(i % kAddresses + 1), std::stoi(port));
         for (int tick = 0; Clock::now() < end; ++tick) {
             const auto round = Clock::now();
             for (SlowClient& client : clients) {
                 if (client.Closed()) client.Reopen();
                 if (tick % 10 == 0) client.SendNext(header);
             }
             std::this_thread::sleep_until(round + 100ms);
         }
     }},
    {"slow-bodies-200",
     [](const std::string& port, Clock::time_point end) {
         const std::string header =
             "POST /velt/baseDL HTTP/1.1\r\nHost: x\r\nContent-Type: text/xml\r\n"
             "SOAPAction: \"baseDL#echoString\"\r\nContent-Length: 16777000\r\n\r\n";
         auto connections = OpenConnections(port, 200);
         for (auto& c : connections) c->Send(header, 5ms);
         while (Clock::now() < end) {
             for (auto& c : connections) {
                 if (!c->Send(std::string(64, ' '), 5ms)) {
                     c = std::make_unique<RawConnection>(port);
                     c->Send(header, 5ms);
                 }
             }
             std::this_thread::sleep_for(1s);
         }
     }},
    {"idle-600",
     [](const std::string& port, Clock::time_point end) {
         auto connections = OpenConnections(port, 600);
         while (Clock::now() < end) {
             for (auto& c : connections) {
                 if (c->ClosedWithin(0ms)) c = std::make_unique<RawConnection>(port);
             }
             std::this_thread::sleep_for(500ms);
         }
     }},
    {"kept-alive-200",
     [](const std::string& port, Clock::time_point end) {
         auto connections = OpenConnections(port, 200);
         while (Clock::now() < end) {
             const auto round = Clock::now();
             for (auto& c : connections) c->Send(EchoRequest(kHello), 100ms);
             for (auto& c : connections) {
                 const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(round + 5s - Clock::now());
                 if (!c->Read(std::max(left, 1ms))) c = std::make_unique<RawConnection>(port);
             }
             std::this_thread::sleep_until(round + 1s);
         }
     }},
    {"costly-pipelined-6",
     [](const std::string& port, Clock::time_point end) { FloodFromOneAddress(port, CostlyRequest(), 6, 4, end); }},
    {"costly-256",
     [](const std::string& port, Clock::time_point end) { FloodFromOneAddress(port, CostlyRequest(), 256, 1, end); }},
    {"undeclared-attributes-256",
     [](const std::string& port, Clock::time_point end) {
         FloodFromOneAddress(port, UndeclaredAttributesRequest(), 256, 1, end);
     }},
    {"churn-near-caps",
     [](const std::string& port, Clock::time_point end) {
         // 1,280 connections from 127.0.1.1 to 127.0.1.5, each sending a small request every
         // 20 ms, each thread's oldest of 32 replaced every round; meanwhile requests of 30 KB from
         // 127.0.0.4 send their header and, 30 ms later, their body. Counts those cut after
         // their body was sent.
         std::atomic<bool> done{false};
         std::vector<std::thread> churners;
         for (int a = 0; a < 5; ++a) {
             for (int t = 0; t < 8; ++t) {
                 churners.emplace_back([&, address = "127.0.1." + std::to_string(a + 1)] {
                     std::vector<std::unique_ptr<RawConnection>> held;
                     for (std::size_t round = 0; !done; ++round) {
                         if (held.size() < 32)
                             held.push_back(std::make_unique<RawConnection>(port, address));
                         else
                             held[round % 32] = std::make_unique<RawConnection>(port, address);
                         for (auto& c : held) c->Send(EchoRequest(kHello), 5ms);
                         for (auto& c : held) c->Read(100ms);
                         std::this_thread::sleep_for(20ms);
                     }
                 });
             }
         }
         const std::string request = EchoRequest(EchoStringEnvelope(std::string(30000, 'x')));
         int served = 0, cut = 0, turnedAway = 0;
         while (Clock::now() < end) {
             const HeaderThenBody honest = SendHeaderThenBody(port, "127.0.0.4", request, 30ms);
             const auto& reply = honest.reply;
             ++(honest.turnedAway ? turnedAway : reply && reply->status == 200 ? served : cut);
         }
         done = true;
         for (auto& churner : churners) churner.join();
         std::printf("%-18s 30 KB requests: %d served, %d cut after their body, %d turned away before it\n",
                     "churn-near-caps", served, cut, turnedAway);
     }},
    {"slow-small-bodies-1000",
     [](const std::string& port, Clock::time_point end) {
         // Each declaring 65,000 bytes and sending one a second.
         TrickleBodiesFromFiveAddresses(port, kSlowBodyHeader + "65000\r\n\r\n", 1000, end);
     }},
    {"large-headers-only-16",
     [](const std::string& port, Clock::time_point end) {
         // 16 connections from 127.0.1.1 declare 16 MiB each, half of them with Expect:
         // 100-continue, and send nothing more; reopened when closed. Meanwhile 1 MiB echoes
         // from 127.0.0.4, one after another.
         const auto open = [&](int i) {
             auto c = std::make_unique<RawConnection>(port, "127.0.1.1");
             c->Send(kSlowBodyHeader + "16777216\r\n" + (i % 2 ? "Expect: 100-continue\r\n" : "") + "\r\n", 5ms);
             return c;
         };
         Connections holders;
         for (int i = 0; i < 16; ++i) holders.push_back(open(i));
         const std::string request = EchoRequest(EchoStringEnvelope(std::string(1024 * 1024, 'x')));
         int served = 0, refused = 0;
         while (Clock::now() < end) {
             for (std::size_t i = 0; i < holders.size(); ++i) {
                 if (holders[i]->ClosedWithin(0ms)) holders[i] = open(static_cast<int>(i));
             }
             RawConnection honest(port, "127.0.0.4");
             const auto reply = honest.Send(request, 10s) ? honest.Read(10s) : std::nullopt;
             ++(reply && reply->status == 200 ? served : refused);
         }
         std::printf("%-18s 1 MiB requests: %d served, %d refused\n", "large-headers-only-16", served, refused);
     }},
    {"one-15MiB",
     [](const std::string& port, Clock::time_point end) {
         RawConnection c(port);
         c.Send(EchoRequest(EchoStringEnvelope(std::string(15 * 1024 * 1024, 'x'))), 60s);
         c.Read(120s);
         std::this_thread::sleep_until(end);
     }},
    {"burst-16x15MiB",
     [](const std::string& port, Clock::time_point end) {
         const std::string request = EchoRequest(EchoStringEnvelope(std::string(15 * 1024 * 1024, 'x')));
         std::vector<std::thread> clients;
         for (int i = 0; i < 16; ++i) {
             clients.emplace_back([&] {
                 RawConnection c(port);
                 c.Send(request, 60s);
                 c.Read(120s);
             });
         }
         for (auto& client : clients) client.join();
         std::this_thread::sleep_until(end);
     }},
};

void Run(const std::string& program, const std::string& name, std::chrono::seconds duration) {
    Server server(program);
    if (server.port.empty()) {
        std::printf("%-18s the server did not start\n", name.c_str());
        return;
    }
    std::this_thread::sleep_for(200ms);
    const long before = server.RssKiB();
    std::atomic<bool> done{false};
    std::atomic<long> peak{before};
    std::atomic<long> honestCalls{0};
    std::atomic<long> honestFailures{0};
    std::vector<std::thread> honest;
    for (int i = 0; i < 4; ++i) {
        honest.emplace_back([&] {
            auto c = std::make_unique<RawConnection>(server.port, "127.0.0.3");
            while (!done) {
                const auto reply = c->Send(EchoRequest(kHello), 10s) ? c->Read(10s) : std::nullopt;
                if (reply && reply->status == 200) {
                    ++honestCalls;
                } else {
                    ++honestFailures;
                    c = std::make_unique<RawConnection>(server.port, "127.0.0.3");
                }
            }
        });
    }
    const auto started = Clock::now();
    std::vector<long> latencies;
    int unanswered = 0;
    int withinASecond = 0;
    std::thread canary([&] {
        while (!done) {
            const auto start = Clock::now();
            RawConnection c(server.port, "127.0.0.2");
            const auto reply = c.connected() && c.Send(EchoRequest(kHello), 10s) ? c.Read(10s) : std::nullopt;
            const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
            if (!reply || reply->status != 200)
                ++unanswered;
            else if (took <= 1000)
                ++withinASecond;
            latencies.push_back(took);
            std::this_thread::sleep_until(start + 100ms);
        }
    });
    std::thread sampler([&] {
        while (!done) {
            peak = std::max(peak.load(), server.RssKiB());
            std::this_thread::sleep_for(50ms);
        }
    });
    kLoads.at(name)(server.port, Clock::now() + duration);
    done = true;
    canary.join();
    sampler.join();
    for (auto& client : honest) client.join();
    const double seconds = std::chrono::duration<double>(Clock::now() - started).count();
    std::this_thread::sleep_for(2s);
    const long after = server.RssKiB();
    std::sort(latencies.begin(), latencies.end());
    std::printf(
        "%-18s canary %3zu calls, %3d unanswered, %3d answered within 1 s, median %5ld ms, worst %5ld ms;"
        " honest %6.0f calls/s, %ld failed; RSS %ld / %ld / %ld MiB\n",
        name.c_str(), latencies.size(), unanswered, withinASecond,
        latencies.empty() ? 0 : latencies[latencies.size() / 2], latencies.empty() ? 0 : latencies.back(),
        honestCalls / seconds, honestFailures.load(), before / 1024, peak / 1024, after / 1024);
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s SERVER_PROGRAM [SECONDS] [LOAD...]\nloads:", argv[0]);
        for (const auto& [name, load] : kLoads) std::fprintf(stderr, " %s", name.c_str());
        std::fprintf(stderr, "\n");
        return 2;
    }
    signal(SIGPIPE, SIG_IGN);
    // The botnet load holds 1,200 descriptors here, and the server (a child) as many.
    rlimit files{};
    if (getrlimit(RLIMIT_NOFILE, &files) == 0) {
        files.rlim_cur = files.rlim_max;
        setrlimit(RLIMIT_NOFILE, &files);
    }
    const auto duration = std::chrono::seconds(argc > 2 ? std::max(1, std::atoi(argv[2])) : 8);
    std::vector<std::string> names;
    for (int i = 3; i < argc; ++i) names.push_back(argv[i]);
    if (names.empty()) {
        names = {"none",           "slow-headers-600", "slow-bodies-200", "idle-600",
                 "kept-alive-200", "one-15MiB",        "burst-16x15MiB",  "slow-header-botnet-1200"};
    }
    for (const std::string& name : names) {
        if (!kLoads.count(name)) {
            std::fprintf(stderr, "no load %s\n", name.c_str());
            return 2;
        }
        Run(argv[1], name, duration);
    }
    return 0;
}
