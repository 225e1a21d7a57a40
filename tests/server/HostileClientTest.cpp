// The reference server against hostile and careless clients on loopback. Each attack runs
// for a bounded time while a canary client, from another loopback address, sends a valid
// echoString every 100 ms; the canary must be answered throughout. The time limits are
// generous safety bounds, not measurements (those are in bench/README.md).

#include "Polling.h"
#include "RawHttp.h"
#include "ServerProcess.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include <atomic>
#include <fstream>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace velt::test {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

const std::string kHello = EchoStringEnvelope("hello");

// No reply, another status and a 200 with different content all count as failure, so a Fault or a
// mixed-up answer is not taken for an echo.
bool IsHelloEcho(const std::optional<RawConnection::Reply>& reply) {
    return reply && reply->status == 200 &&
           reply->body.find("<echoStringReturn>hello</echoStringReturn>") != std::string::npos;
}

// Sends a valid request every 100 ms, each on a new connection (a new client must get in as
// well as a known one), and counts the calls not answered within the generous limit.
class Canary {
public:
    explicit Canary(std::string port) : m_port(std::move(port)), m_thread([this] { Run(); }) {}
    // Destroying a std::thread that is still joinable ends the program, so the destructor joins on
    // paths that never reach Finish.
    ~Canary() { Finish(); }

    void Finish() {
        // The flag is looked at only between calls, so Finish waits for the call in progress, and
        // that call is still counted. A second Finish finds nothing to join and does nothing.
        m_done = true;
        if (m_thread.joinable()) m_thread.join();
    }
    int calls() const { return m_calls; }
    int failures() const { return m_failures; }
    long worstMs() const { return m_worstMs; }

private:
    void Run() {
        while (!m_done) {
            const auto start = Clock::now();
            // The attacks connect from 127.0.0.1. With its own address the canary takes no part in
            // their limit of connections per address.
            RawConnection connection(m_port, "127.0.0.2");
            // Sending and reading have 5 s each, and the read is skipped if the send fails.
            const bool answered = connection.Send(EchoRequest(kHello), 5s) && IsHelloEcho(connection.Read(5s));
            const long ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
            // Only this thread writes the counters, so a separate load and store loses no update.
            // They are atomic because the test reads them while the thread runs.
            m_worstMs = std::max(m_worstMs.load(), ms);
            ++m_calls;
            if (!answered) ++m_failures;
            // The pause is measured from the start of the call: one that took 30 ms is followed by
            // 70 ms of sleep, and one that took over 100 ms by the next call at once.
            std::this_thread::sleep_until(start + 100ms);
        }
    }

    std::string m_port;
    std::atomic<bool> m_done{false};
    std::atomic<int> m_calls{0};
    std::atomic<int> m_failures{0};
    std::atomic<long> m_worstMs{0};
    // Declared last because members are initialised in this order: the thread starts running in
    // the constructor and must find the port, the flag and the counters ready.
    std::thread m_thread;
};

using Connections = std::vector<std::unique_ptr<RawConnection>>;

// Sends bytes to every connection, one at a time, once a second, for the given time.
void Trickle(std::vector<std::unique_ptr<RawConnection>>& connections, const std::string& bytes,
             std::chrono::seconds duration) {
    const auto end = Clock::now() + duration;
    // In one pass each connection gets the same byte, and the index wraps round when the text is
    // used up, so bytes must not be empty. The time is checked between passes only: with 600
    // connections that each block for 10 ms, a pass can add 6 s to the duration.
    for (std::size_t at = 0; Clock::now() < end; ++at) {
        for (auto& connection : connections) connection->Send(bytes.substr(at % bytes.size(), 1), 10ms);
        std::this_thread::sleep_for(1s);
    }
}

// A request whose header says one thing, then what a test sends after it.
std::string Header(const std::string& fields) {
    // Each field passed in must end with its own CRLF, since the CRLF added last is the blank line
    // that ends the header.
    return "POST /velt/baseDL HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: text/xml\r\n"
           "SOAPAction: \"baseDL#echoString\"\r\n" +
           fields + "\r\n";
}

// The whole body goes as one chunk with its size in hexadecimal, so 300 bytes are announced as
// 12c, and the chunk of size 0 ends it. The body must not be empty, or its own chunk would already
// be that end.
std::string Chunked(const std::string& body) {
    char size[32];
    std::snprintf(size, sizeof size, "%zx\r\n", body.size());
    return size + body + "\r\n0\r\n\r\n";
}

// The server's answer to one request sent whole: its status, and whether it then closed.
struct Outcome {
    int status = 0;
    bool closed = false;
};

// The limit applies to the send and to the read separately. The result of the send is ignored
// because the server may refuse a request before taking all of it, and that reply is still wanted.
// Status 0 means that no reply was read.
Outcome SendOne(const std::string& port, const std::string& request, bool waitForClose = true,
                std::chrono::seconds limit = 20s) {
    RawConnection connection(port);
    connection.Send(request, limit);
    Outcome outcome;
    const auto reply = connection.Read(limit);
    if (reply) outcome.status = reply->status;
    // With waitForClose false this stays false without a look at the connection, so such callers
    // must not judge closed.
    outcome.closed = waitForClose && connection.ClosedWithin(5s);
    return outcome;
}

struct Attack {
    // It becomes the last part of the test's name, so it must be unique and made of letters and
    // digits.
    const char* name;
    // A fatal assertion inside it leaves this function only; the test body then goes on to judge
    // the canary.
    std::function<void(const ServerProcess&)> run;
};

const Attack kAttacks[] = {
    {"SlowHeaders",
     [](const ServerProcess& server) {
         auto connections = OpenConnections(server.port(), 600);
         // Eight seconds at a byte a second send at most "POST /ve" on each connection, so no
         // header is ever completed.
         Trickle(connections, "POST /velt/baseDL HTTP/1.1\r\nHost: x\r\nX-Slow: aaaaaaaaaaaaaaaaaaaa", 8s);
     }},
    {"SlowBodies",
     [](const ServerProcess& server) {
         auto connections = OpenConnections(server.port(), 200);
         // The header arrives whole and announces 16 MiB, so each connection waits for a body that
         // then comes a byte at a time.
         for (auto& connection : connections) connection->Send(Header("Content-Length: 16777216\r\n"), 10ms);
         Trickle(connections, "<", 8s);
     }},
    // Costly small requests move off the loops that the other clients' connections share.
    {"CostlyRequestsPipelinedOnSixConnections",
     [](const ServerProcess& server) { FloodFromOneAddress(server.port(), CostlyRequest(), 6, 4, Clock::now() + 8s); }},
    {"CostlyRequestsOn256Connections",
     [](const ServerProcess& server) {
         FloodFromOneAddress(server.port(), CostlyRequest(), 256, 1, Clock::now() + 8s);
     }},
    {"UndeclaredAttributesOn256Connections",
     [](const ServerProcess& server) {
         FloodFromOneAddress(server.port(), UndeclaredAttributesRequest(), 256, 1, Clock::now() + 8s);
     }},
    {"LargeCostlyRequestsFromOneAddressLeaveAnothersServed",
     [](const ServerProcess& server) {
         // The workers take the addresses in turn: a large request from another address waits
         // for no more than the work under way, not for the flood's queue.
         std::thread flood(
             [&] { FloodFromOneAddress(server.port(), CostlyRequest(20000), 256, 1, Clock::now() + 8s); });
         std::this_thread::sleep_for(2s);
         const std::string text(100 * 1024, 'x');
         RawConnection honest(server.port(), "127.0.0.4");
         honest.Send(EchoRequest(EchoStringEnvelope(text)), 10s);
         const auto reply = honest.Read(20s);
         flood.join();
         ASSERT_TRUE(reply) << "not answered within 20 s";
         EXPECT_EQ(reply->status, 200);
     }},
    {"SlowSmallBodiesFromFiveAddresses",
     [](const ServerProcess& server) {
         // 1,000 connections each declaring 65,000 bytes and sending one a second, opened
         // again as soon as they are closed.
         TrickleBodiesFromFiveAddresses(server.port(), Header("Content-Length: 65000\r\n"), 1000, Clock::now() + 8s);
     }},
    {"HeadersDeclaringLargeBodiesHoldNoBudget",
     [](const ServerProcess& server) {
         // The whole budget declared by headers alone, with and without waiting for 100 Continue:
         // an honest large request that sends its bytes is served meanwhile.
         Connections holders;
         for (int i = 0; i < 16; ++i) {
             holders.push_back(std::make_unique<RawConnection>(server.port(), "127.0.0.3"));
             holders.back()->Send(
                 Header(std::string("Content-Length: 16777216\r\n") + (i % 2 ? "Expect: 100-continue\r\n" : "")));
         }
         for (const auto& holder : holders) ASSERT_TRUE(holder->ReadByPeerWithin(5s));
         const std::string text(1024 * 1024, 'x');
         RawConnection honest(server.port(), "127.0.0.4");
         honest.Send(EchoRequest(EchoStringEnvelope(text)), 20s);
         const auto reply = honest.Read(20s);
         ASSERT_TRUE(reply);
         EXPECT_EQ(reply->status, 200);
         EXPECT_NE(reply->body.find(">" + text + "<"), std::string::npos);
     }},
    {"IdleConnections",
     [](const ServerProcess& server) {
         // Connections the server closes are opened again.
         auto connections = OpenConnections(server.port(), 600);
         for (const auto end = Clock::now() + 8s; Clock::now() < end;) {
             for (auto& connection : connections) {
                 // A limit of 0 ms asks without waiting, which keeps the pass over 600 connections
                 // short. Replacing the closed ones keeps up the pressure for new places while the
                 // canary connects.
                 if (connection->ClosedWithin(0ms)) connection = std::make_unique<RawConnection>(server.port());
             }
             std::this_thread::sleep_for(500ms);
         }
     }},
    {"ManyKeptAliveClients",
     [](const ServerProcess& server) {
         // Ordinary clients, each calling about once a second on its kept-alive connection.
         auto connections = OpenConnections(server.port(), 200);
         int unanswered = 0;
         for (const auto end = Clock::now() + 8s; Clock::now() < end;) {
             const auto round = Clock::now();
             // All requests of a round are sent before any reply is read, so the server has them
             // in hand together.
             for (auto& connection : connections) connection->Send(EchoRequest(kHello), 100ms);
             for (auto& connection : connections) {
                 // The 5 s run from the start of the round and are shared by its reads. Once they
                 // are spent, each remaining connection still gets 1 ms, enough to pick up a reply
                 // that has already arrived.
                 const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(round + 5s - Clock::now());
                 if (!IsHelloEcho(connection->Read(std::max(left, 1ms)))) {
                     ++unanswered;
                     // A fresh connection keeps a late reply from being taken for the answer to
                     // the next round's request.
                     connection = std::make_unique<RawConnection>(server.port());
                 }
             }
             std::this_thread::sleep_until(round + 1s);
         }
         EXPECT_EQ(unanswered, 0);
     }},
    {"IdleConnectionsMakeRoomForNewOnes",
     [](const ServerProcess& server) {
         // One address may hold 256 connections; beyond that its longest idle one is closed.
         Connections connections;
         int answered = 0;
         // 276 is 20 more than one address may hold. Each connection is answered before the next
         // one opens, so the lower its index, the longer it has been idle.
         for (int i = 0; i < 276; ++i) {
             connections.push_back(std::make_unique<RawConnection>(server.port()));
             answered += connections.back()->Send(EchoRequest(kHello)) && IsHelloEcho(connections.back()->Read(10s));
         }
         EXPECT_EQ(answered, 276);
         // A connection is idle from when its loop has seen its reply written, which on a busy
         // machine can come after the client has moved on by a connection or two: the 20
         // closed are among the first 22.
         int closed = 0;
         // The first 20 get longer because they are the ones expected to close; the last two are
         // there for the late starters and mostly run into their limit. The results are added up,
         // so it does not matter which 20 of the 22 closed.
         for (int i = 0; i < 22; ++i) closed += connections[i]->ClosedWithin(i < 20 ? 2s : 500ms);
         EXPECT_EQ(closed, 20) << "the longest idle connections stay open";
         EXPECT_FALSE(connections.back()->ClosedWithin(0ms));
     }},
    {"TrickledRequestsAreCutOff",
     [](const ServerProcess& server) {
         RawConnection header(server.port());
         RawConnection body(server.port());
         // This header is complete at once, so only the body is slow: 100,000 bytes at one a
         // second would take more than a day.
         body.Send(Header("Content-Length: 100000\r\n"));
         const auto start = Clock::now();
         bool headerClosed = false;
         bool bodyClosed = false;
         for (int i = 0; i < 40 && !(headerClosed && bodyClosed); ++i) {
             // A failed send counts as closed too, since writing to a connection the server has
             // dropped gives an error. Once a flag is set, the short circuit leaves that
             // connection alone.
             headerClosed = headerClosed || !header.Send("X", 100ms) || header.ClosedWithin(900ms);
             bodyClosed = bodyClosed || !body.Send("<", 100ms) || body.ClosedWithin(10ms);
         }
         EXPECT_TRUE(headerClosed) << "a header sent at a byte a second stays open";
         EXPECT_TRUE(bodyClosed) << "a body sent at a byte a second stays open";
         EXPECT_LT(Clock::now() - start, 35s);
     }},
    {"ChunkedBodyOverTheCap",
     [](const ServerProcess& server) {
         RawConnection connection(server.port());
         connection.Send(Header("Transfer-Encoding: chunked\r\n"));
         // The chunk size is hexadecimal: 100000 stands for 0x100000 bytes, or 1 MiB, which is
         // what follows it.
         const std::string chunk = "100000\r\n" + std::string(0x100000, ' ') + "\r\n";
         // Up to 24 MiB are sent, and a failed send ends the loop because the server may stop
         // reading earlier. The closing chunk of size 0 is never sent, so the refusal has to come
         // from the bytes counted so far.
         for (int i = 0; i < 24 && connection.Send(chunk, 2s); ++i) {
         }
         const auto reply = connection.Read(5s);
         ASSERT_TRUE(reply);
         EXPECT_EQ(reply->status, 413);
         EXPECT_TRUE(connection.ClosedWithin(5s));
     }},
    {"BodyWithoutLengthIsNotReadToTheEnd",
     [](const ServerProcess& server) {
         // No length: the request has no body, and what follows is no request.
         RawConnection connection(server.port());
         connection.Send(Header("Connection: close\r\n") + std::string(1 << 20, 'x'), 5s);
         const auto reply = connection.Read(5s);
         ASSERT_TRUE(reply);
         EXPECT_NE(reply->status, 200);
         EXPECT_TRUE(connection.ClosedWithin(5s));
     }},
    {"HeaderBytesOverTheCap",
     [](const ServerProcess& server) {
         // The two fillers reach the cap in different ways, one with a single line of 1 MiB and
         // one with 40,000 short lines. Neither is followed by the blank line that ends a header,
         // so the server must refuse while it is still reading.
         for (const std::string& filler : {std::string("X-Long: ") + std::string(1 << 20, 'a'), [] {
                                               std::string lines;
                                               for (int i = 0; i < 40000; ++i)
                                                   lines += "X-" + std::to_string(i) + ": a\r\n";
                                               return lines;
                                           }()}) {
             RawConnection connection(server.port());
             connection.Send("POST /velt/baseDL HTTP/1.1\r\nHost: x\r\n" + filler, 5s);
             const auto reply = connection.Read(5s);
             ASSERT_TRUE(reply);
             EXPECT_EQ(reply->status, 431);
             EXPECT_TRUE(connection.ClosedWithin(5s));
         }
     }},
    {"ContentEncodingIsRefused",
     [](const ServerProcess& server) {
         const Outcome outcome =
             SendOne(server.port(), Header("Content-Encoding: gzip\r\nContent-Length: 20\r\n") + std::string(20, '\0'));
         EXPECT_EQ(outcome.status, 415);
         EXPECT_TRUE(outcome.closed);
     }},
    {"HugeContentLengthIsRefusedAtOnce",
     [](const ServerProcess& server) {
         // The body's first bytes are requests of their own: they must not be answered.
         RawConnection connection(server.port());
         std::string smuggled;
         for (int i = 0; i < 50; ++i) smuggled += EchoRequest(kHello);
         connection.Send(Header("Content-Length: 1000000000000\r\n") + smuggled, 5s);
         const auto reply = connection.Read(5s);
         ASSERT_TRUE(reply);
         EXPECT_EQ(reply->status, 413);
         EXPECT_FALSE(connection.Read(3s)) << "a second reply: the body was taken for requests";
     }},
    {"PipelinedRequestsAreAllAnswered",
     [](const ServerProcess& server) {
         RawConnection connection(server.port());
         connection.Send(EchoRequest(EchoStringEnvelope("one")) + EchoRequest(EchoStringEnvelope("two")) +
                         EchoRequest(EchoStringEnvelope("three")));
         // The texts differ so that a lost, repeated or swapped reply shows: HTTP/1.1 answers
         // requests in the order they came.
         for (const char* text : {"one", "two", "three"}) {
             const auto reply = connection.Read(10s);
             ASSERT_TRUE(reply) << text;
             EXPECT_NE(reply->body.find(std::string(">") + text + "<"), std::string::npos) << reply->body;
         }
     }},
    {"AmbiguousFramingIsRefused",
     [](const ServerProcess& server) {
         const std::string body = EchoStringEnvelope("x");
         const std::string length = "Content-Length: " + std::to_string(body.size()) + "\r\n";
         // Each case has one defect and is otherwise well formed. The three odd chunk sizes
         // precede exactly 16 bytes of data: a lenient number parser would read +10, 0x10 and 10zz
         // all as hexadecimal 10, which is 16, and find a perfect body.
         const struct {
             const char* what;
             std::string request;
         } cases[] = {
             {"both framings", Header(length + "Transfer-Encoding: chunked\r\n") + Chunked(body)},
             {"two lengths", Header(length + "Content-Length: 5\r\n") + body},
             {"chunk size +10", Header("Transfer-Encoding: chunked\r\n") + "+10\r\n0123456789abcdef\r\n0\r\n\r\n"},
             {"chunk size 0x10", Header("Transfer-Encoding: chunked\r\n") + "0x10\r\n0123456789abcdef\r\n0\r\n\r\n"},
             {"chunk size 10zz", Header("Transfer-Encoding: chunked\r\n") + "10zz\r\n0123456789abcdef\r\n0\r\n\r\n"},
             {"no Host",
              "POST /velt/baseDL HTTP/1.1\r\nContent-Type: text/xml\r\nSOAPAction: \"baseDL#echoString\"\r\n" + length +
                  "\r\n" + body},
         };
         for (const auto& [what, request] : cases) {
             const Outcome outcome = SendOne(server.port(), request);
             EXPECT_EQ(outcome.status, 400) << what;
             EXPECT_TRUE(outcome.closed) << what;
         }
     }},
    {"RangeIsIgnored",
     [](const ServerProcess& server) {
         // Each range asks for everything from byte 0, so a server that honoured them would send
         // the same body many times over.
         const std::string ranges = "Range: bytes=0-,0-,0-,0-,0-,0-,0-,0-,0-,0-,0-,0-,0-,0-,0-,0-\r\n";
         for (const std::string& request :
              {EchoRequest(kHello, ranges),
               "GET /velt/baseDL?wsdl HTTP/1.1\r\nHost: 127.0.0.1\r\n" + ranges + "\r\n"}) {
             RawConnection connection(server.port());
             connection.Send(request);
             const auto reply = connection.Read(10s);
             ASSERT_TRUE(reply);
             EXPECT_EQ(reply->status, 200);
             EXPECT_EQ(reply->headers.count("content-range"), 0u);
             // Together with the missing Content-Range, the bound on the size shows that the body
             // was sent once.
             EXPECT_LT(reply->body.size(), 100000u);
         }
     }},
    {"OtherMethodsAreNotAllowed",
     [](const ServerProcess& server) {
         for (const char* method : {"PUT", "DELETE", "PATCH", "OPTIONS"}) {
             RawConnection connection(server.port());
             connection.Send(std::string(method) +
                             " /velt/baseDL HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 0\r\n\r\n");
             const auto reply = connection.Read(10s);
             ASSERT_TRUE(reply) << method;
             EXPECT_EQ(reply->status, 405) << method;
             EXPECT_EQ(reply->headers.count("allow") ? reply->headers.at("allow") : "", "GET, HEAD, POST") << method;
         }
     }},
    {"ManyAttributesAndNamespacesAreRefusedQuickly",
     [](const ServerProcess& server) {
         std::string attributes, declarations;
         // The names all differ, from a0 to a999999, so a check for duplicates that compared each
         // with all the earlier ones would need about half a billion times a thousand steps.
         for (int i = 0; i < 1000000; ++i) attributes += " a" + std::to_string(i) + "=''";
         // Every prefix is new although all are bound to the same URI.
         for (int i = 0; i < 100000; ++i) declarations += " xmlns:p" + std::to_string(i) + "='u'";
         std::string utf16 = "\xFF\xFE";  // the attributes again, in UTF-16LE
         // The text is pure ASCII, so a zero byte after each character gives its UTF-16LE form: e
         // becomes 65 00.
         for (char c : "<?xml version='1.0' encoding='UTF-16'?><e" + attributes.substr(0, 1200000) + "/>") {
             utf16 += c;
             utf16 += '\0';
         }
         utf16.resize(utf16.size() - 2);
         for (const std::string& body : {"<e" + attributes + "/>", "<e" + declarations + "/>", utf16}) {
             // The wait for a close is left out, as only the Fault and its time matter here. A
             // parse that outlasts the 20 s limit leaves status 0 and fails.
             const Outcome outcome = SendOne(server.port(), EchoRequest(body), false);
             EXPECT_EQ(outcome.status, 500) << "a Fault, in time";
         }
     }},
    {"LongTextWithReferencesIsEchoedWhole",
     [](const ServerProcess& server) {
         // One repetition is 15 bytes but 11 characters once the reference is resolved, so a
         // million of them make up the 15,000,000 bytes.
         std::string text;
         while (text.size() < 15000000) text += "abcdefghij&amp;";  // 11 million characters
         RawConnection connection(server.port());
         connection.Send(EchoRequest(EchoStringEnvelope(text)), 30s);
         const auto reply = connection.Read(60s);
         ASSERT_TRUE(reply);
         ASSERT_EQ(reply->status, 200);
         // The text is sought in its escaped form between the two tag brackets, so a missing piece
         // at either end or in the middle fails.
         EXPECT_NE(reply->body.find(">" + text + "<"), std::string::npos) << "the echo is cut short";
     }},
};

// GoogleTest finds this function by the argument's namespace; without it a failure would show the
// parameter as raw bytes.
void PrintTo(const Attack& attack, std::ostream* out) { *out << attack.name; }

class HostileClient : public testing::TestWithParam<Attack> {};

TEST_P(HostileClient, IsHeldWhileACanaryIsServed) {
    auto server = ServerProcess::StartReferenceServer();
    ASSERT_TRUE(server);
    // Declared after the server, the canary is destroyed first, so its thread has ended before the
    // server object goes.
    Canary canary(server->port());
    GetParam().run(*server);
    const int duringAttack = canary.calls();
    // One more finished call shows that the server still responds once the attack is over. The
    // call may have failed; the count of failures below settles that.
    EXPECT_TRUE(PollUntil([&] { return canary.calls() > duringAttack; }, 10s)) << "no canary call after the attack";
    // The thread is joined before the counts are judged and printed, so they no longer change.
    canary.Finish();
    EXPECT_GT(canary.calls(), 0);
    EXPECT_EQ(canary.failures(), 0) << "worst canary call " << canary.worstMs() << " ms";
    std::printf("canary: %d calls, worst %ld ms\n", canary.calls(), canary.worstMs());
}

INSTANTIATE_TEST_SUITE_P(Attacks, HostileClient, testing::ValuesIn(kAttacks),
                         [](const testing::TestParamInfo<Attack>& info) { return std::string(info.param.name); });

long RssKiB(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        // For "VmRSS:    5120 kB" the text after the six characters of the label goes to stol,
        // which skips the blanks and stops before the unit, giving 5120.
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    }
    // Reached when the process is gone or its status has no such line.
    return -1;
}

// Memory a burst of large requests took is given back once they are answered.
TEST(HostileClientMemory, ReturnsAfterABurst) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer keeps freed memory in quarantine";
#elif defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "ThreadSanitizer's allocator keeps freed memory for itself";
#endif
    auto server = ServerProcess::StartReferenceServer();
    ASSERT_TRUE(server);
    const long before = RssKiB(server->pid());
    constexpr int kClients = 16;
    // Sixteen clients with 15 MiB of text each bring about 240 MiB to the server at once. They
    // share this one string, which none of them changes.
    const std::string request = EchoRequest(EchoStringEnvelope(std::string(15 * 1024 * 1024, 'x')));
    std::vector<std::thread> clients;
    std::atomic<int> answered{0};
    for (int i = 0; i < kClients; ++i) {
        clients.emplace_back([&] {
            RawConnection connection(server->port());
            connection.Send(request, 60s);
            const auto reply = connection.Read(120s);
            answered += reply && reply->status == 200;
        });
    }
    for (auto& client : clients) client.join();
    // Requests that were refused would take little memory and make the measurement below
    // meaningless, so all must have been answered.
    EXPECT_EQ(answered, kClients);
    // 64 MiB is roughly a quarter of the text sent, which leaves room for what an allocator keeps
    // but not for the bodies themselves.
    constexpr long kHeldAtMostKiB = 64 * 1024;
    long after = 0;
    // Memory may go back to the system some time after the last reply, so the size is read again
    // every 50 ms. The last reading stays in after for the messages below.
    const bool returned = PollUntil(
        [&] {
            after = RssKiB(server->pid());
            return after - before < kHeldAtMostKiB;
        },
        10s, 50ms);
    std::printf("RSS before %ld KiB, after %ld KiB\n", before, after);
    EXPECT_TRUE(returned) << after - before << " KiB still held after the burst";
}

}  // namespace
}  // namespace velt::test
