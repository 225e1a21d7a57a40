// The HTTP front in process, crowded by other clients: at its connection caps a newcomer takes
// the place of the connection that has been sending its header longest (or else the longest
// idle), a request whose body has begun is never the one to go, and one address flooding the
// server with small requests leaves another served.

#include "EchoServices.h"
#include "HttpFront.h"
#include "RawHttp.h"
#include "SchemaValidator.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace velt::test {
namespace {

using namespace velt::server;
using namespace std::chrono_literals;

const std::string kHelloRequest = EchoRequest(EchoStringEnvelope("hello"));

bool IsHelloEcho(const std::optional<RawConnection::Reply>& reply) {
    return reply && reply->status == 200 &&
           reply->body.find("<echoStringReturn>hello</echoStringReturn>") != std::string::npos;
}

std::vector<std::unique_ptr<EchoService>> EmbeddedServices() {
    RestrictXmlLoadingToEmbeddedSchemas();
    return MakeEchoServices();
}

// The front serving on a thread of its own for the test's length.
class RunningFront {
public:
    explicit RunningFront(HttpLimits limits, std::vector<std::unique_ptr<EchoService>> services = EmbeddedServices())
        : m_front(std::move(services), nullptr, limits) {
        const int port = m_front.Bind("127.0.0.1", 0);
        EXPECT_GT(port, 0);
        m_port = std::to_string(port);
        m_thread = std::thread([this] { EXPECT_TRUE(m_front.Run()); });
    }
    ~RunningFront() {
        m_front.Stop();
        m_thread.join();
    }
    const std::string& port() const { return m_port; }

private:
    HttpFront m_front;
    std::string m_port;
    std::thread m_thread;
};

// Opened: connected, nothing sent; Served: kept alive after one answered request.
enum class Holding { Opened, Served, Header, Body };

struct Holder {
    std::string address;
    Holding holding;
};

struct CrowdCase {
    const char* name;
    std::size_t maxConnections;
    std::size_t maxPerAddress;
    std::vector<Holder> holders;  // connected in this order
    std::string newcomer;
    int newcomerStatus;
    int displaced;  // the holder closed to make room, -1 for none
};

void PrintTo(const CrowdCase& c, std::ostream* out) { *out << c.name; }

class FullServer : public testing::TestWithParam<CrowdCase> {};

TEST_P(FullServer, MakesRoomByTheRuleOrTurnsTheNewcomerAway) {
    const CrowdCase& c = GetParam();
    HttpLimits limits;
    limits.maxConnections = c.maxConnections;
    limits.maxConnectionsPerAddress = c.maxPerAddress;
    limits.loops = 2;
    RunningFront front(limits);

    std::vector<std::unique_ptr<RawConnection>> holders;
    for (const Holder& holder : c.holders) {
        auto connection = std::make_unique<RawConnection>(front.port(), holder.address);
        ASSERT_TRUE(connection->connected());
        if (holder.holding == Holding::Served) {
            ASSERT_TRUE(connection->Send(kHelloRequest));
            ASSERT_TRUE(IsHelloEcho(connection->Read()));
        }
        const char* sent = holder.holding == Holding::Header ? "POST /velt/baseDL HTTP/1.1\r\nHo"
                           : holder.holding == Holding::Body
                               ? "POST /velt/baseDL HTTP/1.1\r\nHost: x\r\nContent-Length: 900\r\n\r\n<a"
                               : "";
        ASSERT_TRUE(connection->Send(sent));
        // Each is seen in turn, so that their ages are in the order they were opened.
        ASSERT_TRUE(connection->ReadByPeerWithin(5s));
        std::this_thread::sleep_for(5ms);
        holders.push_back(std::move(connection));
    }

    RawConnection newcomer(front.port(), c.newcomer);
    ASSERT_TRUE(newcomer.Send(kHelloRequest));
    const auto reply = newcomer.Read();
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, c.newcomerStatus);
    EXPECT_TRUE(c.newcomerStatus != 200 || IsHelloEcho(reply)) << reply->body;

    for (std::size_t i = 0; i < holders.size(); ++i) {
        const bool displaced = static_cast<int>(i) == c.displaced;
        EXPECT_EQ(holders[i]->ClosedWithin(displaced ? 2s : 100ms), displaced) << "holder " << i;
    }
}

const Holder kSlowA{"127.0.0.2", Holding::Header};
const Holder kSlowB{"127.0.0.3", Holding::Header};
const Holder kOpenedA{"127.0.0.2", Holding::Opened};
const Holder kServedB{"127.0.0.3", Holding::Served};
const Holder kBodyA{"127.0.0.2", Holding::Body};

INSTANTIATE_TEST_SUITE_P(
    Caps, FullServer,
    testing::Values(
        // A slow-header crowd from two addresses fills the server: the oldest header goes.
        CrowdCase{"TotalCapDisplacesTheLongestHeader",
                  6,
                  4,
                  {kSlowA, kSlowB, kSlowA, kSlowB, kSlowA, kSlowB},
                  "127.0.0.4",
                  200,
                  0},
        // Older kept-alive connections stay: a header still coming in goes first, and so does
        // a connection that has sent nothing yet, from its opening.
        CrowdCase{"HeaderGoesBeforeIdle", 4, 4, {kServedB, kServedB, kSlowA, kSlowA}, "127.0.0.4", 200, 2},
        CrowdCase{"NothingSentCountsAsAHeader", 4, 4, {kServedB, kOpenedA, kSlowA, kSlowA}, "127.0.0.4", 200, 1},
        CrowdCase{"WithoutHeadersTheLongestIdleGoes", 3, 4, {kServedB, kServedB, kServedB}, "127.0.0.4", 200, 0},
        // At its own cap an address makes room among its own connections, however old the others.
        CrowdCase{"AddressCapDisplacesWithinTheAddress", 100, 3, {kSlowB, kSlowA, kSlowA, kSlowA}, "127.0.0.2", 200, 1},
        // A body under way is work begun: it is never displaced.
        CrowdCase{"BodiesUnderWayAreKept", 2, 4, {kBodyA, kBodyA}, "127.0.0.4", 503, -1}),
    [](const testing::TestParamInfo<CrowdCase>& info) { return std::string(info.param.name); });

TEST(CrowdedServer, OneAddressFloodingSmallRequestsLeavesAnotherServed) {
    HttpLimits limits;
    limits.loops = 2;
    RunningFront front(limits);

    // Many kept-alive connections from one address, each with requests pipelined back to back.
    constexpr int kFlooders = 24;
    constexpr int kPipelined = 16;
    std::string burst;
    for (int i = 0; i < kPipelined; ++i) burst += kHelloRequest;
    std::atomic<bool> done{false};
    std::atomic<long> flooded{0};
    std::vector<std::thread> flooders;
    for (int i = 0; i < kFlooders; ++i) {
        flooders.emplace_back([&] {
            RawConnection connection(front.port(), "127.0.0.2");
            while (!done && connection.Send(burst, 5s)) {
                for (int j = 0; j < kPipelined && connection.Read(10s); ++j) ++flooded;
            }
        });
    }
    while (flooded < 5000) std::this_thread::sleep_for(10ms);

    int answered = 0;
    constexpr int kCalls = 20;
    for (int i = 0; i < kCalls; ++i) {
        RawConnection other(front.port(), "127.0.0.3");
        answered += other.Send(kHelloRequest, 5s) && IsHelloEcho(other.Read(5s));
    }
    const long floodedMeanwhile = flooded;
    done = true;
    for (std::thread& flooder : flooders) flooder.join();
    EXPECT_EQ(answered, kCalls);
    EXPECT_GT(floodedMeanwhile, 5000) << "the flood did not run";
}

// The services, but baseDL's echoVoid takes a second of its loop, as a costly request did
// before the server bounded their work: a small request, answered on the loop that read it.
class SlowEchoVoid : public EchoService {
public:
    explicit SlowEchoVoid(std::unique_ptr<EchoService> service) : m_service(std::move(service)) {}
    const std::string& Name() const override { return m_service->Name(); }
    EnvelopeStyle Style() const override { return m_service->Style(); }
    RequestRules Rules() const override { return m_service->Rules(); }
    bool HasOperation(std::string_view operation) const override { return m_service->HasOperation(operation); }
    std::unique_ptr<velt::server::ElementEvents> OperationReader() const override {
        return m_service->OperationReader();
    }
    XmlElement Answer(const SoapEnvelope& request) const override {
        if (xmlStrEqual(request.operation->name, reinterpret_cast<const xmlChar*>("echoVoid")))
            std::this_thread::sleep_for(1s);
        return m_service->Answer(request);
    }

private:
    std::unique_ptr<EchoService> m_service;
};

std::vector<std::unique_ptr<EchoService>> ServicesWithASlowEchoVoid() {
    auto services = EmbeddedServices();
    for (auto& service : services) {
        if (service->Name() == "baseDL") service = std::make_unique<SlowEchoVoid>(std::move(service));
    }
    return services;
}

const std::string kSlowRequest = EchoRequest(
    "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\"><SOAP-ENV:Body>"
    "<ns1:echoVoid xmlns:ns1=\"http://soapinterop.org/\"/></SOAP-ENV:Body></SOAP-ENV:Envelope>",
    "", "baseDL#echoVoid");

// The only loop is inside a long request when an honest request arrives whole and then a
// newcomer finds the server full: the honest connection, not read yet, looked like one that
// has sent nothing, but its request has arrived and is answered.
TEST(CrowdedServer, ARequestWaitingToBeReadIsNotDisplaced) {
    HttpLimits limits;
    limits.maxConnections = 2;
    limits.loops = 1;
    RunningFront front(limits, ServicesWithASlowEchoVoid());
    RawConnection busy(front.port(), "127.0.0.2");
    ASSERT_TRUE(busy.Send(kSlowRequest));
    ASSERT_TRUE(busy.ReadByPeerWithin(5s));
    RawConnection honest(front.port(), "127.0.0.3");
    ASSERT_TRUE(honest.Send(kHelloRequest));
    std::this_thread::sleep_for(50ms);
    RawConnection newcomer(front.port(), "127.0.0.4");
    ASSERT_TRUE(newcomer.Send(kHelloRequest));
    EXPECT_TRUE(IsHelloEcho(honest.Read(20s)));
    EXPECT_TRUE(busy.Read(20s));
}

// Clients from three addresses churn near both caps, each connection sending a small request
// every 20 ms and new ones opened all the time; an honest client sends its header, then its
// body a moment later. It may be turned away before its body, never cut after it.
TEST(CrowdedServer, ChurnNearTheCapsNeverCutsARequestWhoseBodyHasBegun) {
    HttpLimits limits;
    limits.maxConnections = 48;
    limits.maxConnectionsPerAddress = 16;
    limits.loops = 2;
    RunningFront front(limits);

    std::atomic<bool> done{false};
    std::vector<std::thread> churners;
    for (int i = 0; i < 24; ++i) {
        churners.emplace_back([&, address = "127.0.0." + std::to_string(2 + i % 3)] {
            std::vector<std::unique_ptr<RawConnection>> held;
            while (!done) {
                held.push_back(std::make_unique<RawConnection>(front.port(), address));
                if (held.size() > 4) held.erase(held.begin());
                for (auto& connection : held) connection->Send(kHelloRequest, 20ms);
                for (auto& connection : held) connection->Read(200ms);
                std::this_thread::sleep_for(20ms);
            }
        });
    }

    const std::string text(30000, 'x');
    const std::string request = EchoRequest(EchoStringEnvelope(text));
    int served = 0, turnedAway = 0;
    std::vector<std::string> cut;
    for (int i = 0; i < 100; ++i) {
        const HeaderThenBody honest = SendHeaderThenBody(front.port(), "127.0.0.5", request, 30ms);
        const auto& reply = honest.reply;
        if (honest.turnedAway)
            ++turnedAway;
        else if (reply && reply->status == 200 && reply->body.find(">" + text + "<") != std::string::npos)
            ++served;
        else
            cut.push_back(reply ? std::to_string(reply->status) : "no reply");
    }
    done = true;
    for (std::thread& churner : churners) churner.join();
    EXPECT_TRUE(cut.empty()) << cut.size() << " cut, the first: " << cut.front();
    EXPECT_GT(served, 0) << turnedAway << " turned away";
    std::printf("honest: %d served, %d turned away before their body\n", served, turnedAway);
}

}  // namespace
}  // namespace velt::test
