// The reference server as a process on loopback: PHP's SoapClient round trip over every
// operation, faults over HTTP, the request size bound, keep-alive and concurrent connections.

#include "ChildProcess.h"
#include "RawHttp.h"
#include "ServerProcess.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <thread>
#include <vector>

namespace velt::test {
namespace {

// Each test starts a server process of its own and talks to it over loopback. PHP's client runs as
// a child process through RunRoundTrip, ClientFor gives an httplib client for ordinary calls, and
// RawConnection is used where a test must choose the exact bytes, pause, or see the connection
// close. This envelope, sent with the headers below, is the valid request that most of the HTTP
// checks share, and IsEchoOfHello recognises its answer. The server pointer is asserted before use
// because the helpers take a reference to it.
const std::string kEchoString =
    "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\"><SOAP-ENV:Body>"
    "<ns1:echoString xmlns:ns1=\"http://soapinterop.org/\"><inputString>hello</inputString></ns1:echoString>"
    "</SOAP-ENV:Body></SOAP-ENV:Envelope>";
// The quotes belong to the header's value, which names the service before the "#" and the
// operation after it.
const httplib::Headers kEchoStringHeaders{{"SOAPAction", "\"baseDL#echoString\""}};
constexpr const char* kXml = "text/xml; charset=utf-8";

// A result without a response is false, and the short circuit then keeps status and body from
// being read.
bool IsEchoOfHello(const httplib::Result& result) {
    return result && result->status == 200 &&
           result->body.find("<echoStringReturn>hello</echoStringReturn>") != std::string::npos;
}

std::unique_ptr<httplib::Client> ClientFor(const ServerProcess& server) {
    auto client = std::make_unique<httplib::Client>(server.host(), std::stoi(server.port()));
    // Without this httplib opens a new connection for each request, and the test of ten thousand
    // requests would not run on one connection.
    client->set_keep_alive(true);
    // Turns off Nagle's algorithm, which can hold back small writes until earlier data is
    // acknowledged and so slow down many short calls in a row.
    client->set_tcp_nodelay(true);
    client->set_connection_timeout(5);
    client->set_read_timeout(10);
    return client;
}

// The script gets nothing but the base URL, so the same run serves for the reference server and
// for the PHP peer.
ProgramResult RunRoundTrip(const ServerProcess& server) {
    return RunProgram(PHP_PROGRAM, {"php", ROUNDTRIP_SCRIPT, "http://" + server.host() + ":" + server.port()}, {},
                      std::chrono::seconds(120));
}

TEST(ServerHttp, PhpSoapClientGetsEveryOperationEchoed) {
    VELT_SKIP_WITHOUT_PHP();
    auto server = ServerProcess::StartReferenceServer();
    ASSERT_TRUE(server);
    const ProgramResult result = RunRoundTrip(*server);
    EXPECT_EQ(result.exitCode, 0) << result.out << result.err;
    // The message is checked as well as the exit code, so a script that ended early with 0 would
    // not pass.
    EXPECT_NE(result.out.find("all operations echoed"), std::string::npos) << result.out;
}

// The same client against the PHP peer shows that the WSDL files and the peer agree.
TEST(ServerHttp, PhpPeerEchoesEveryOperationToo) {
    VELT_SKIP_WITHOUT_PHP();
    auto peer = ServerProcess::StartPhpPeer();
    ASSERT_TRUE(peer);
    const ProgramResult result = RunRoundTrip(*peer);
    EXPECT_EQ(result.exitCode, 0) << result.out << result.err;
}

TEST(ServerHttp, FaultsComeWithStatus500AndTheConnectionStaysUsable) {
    auto server = ServerProcess::StartReferenceServer();
    ASSERT_TRUE(server);
    auto client = ClientFor(*server);
    // Three ways to fail: no XML at all, well-formed XML that is no Envelope, and an Envelope that
    // breaks off. The first 100 characters end inside the start tag of the operation, just after
    // "<ns1:ec".
    for (const std::string& body : {std::string("not xml"), std::string("<a/>"), kEchoString.substr(0, 100)}) {
        auto result = client->Post("/velt/baseDL", kEchoStringHeaders, body, kXml);
        ASSERT_TRUE(result);
        EXPECT_EQ(result->status, 500);
        EXPECT_NE(result->body.find("<faultstring>"), std::string::npos) << result->body;
        EXPECT_EQ(result->get_header_value("Content-Type"), kXml);
    }
    EXPECT_TRUE(IsEchoOfHello(client->Post("/velt/baseDL", kEchoStringHeaders, kEchoString, kXml)));
}

TEST(ServerHttp, OversizedRequestIsRefused) {
    auto server = ServerProcess::StartReferenceServer();
    ASSERT_TRUE(server);
    // Refused on its header, before the body is read.
    RawConnection connection(server->port());
    // The leading 17 MiB of spaces alone exceed the 16 MiB cap. Send is not asserted, because the
    // server may answer and stop reading while the body is still on its way.
    connection.Send(EchoRequest(std::string(17 * 1024 * 1024, ' ') + kEchoString), std::chrono::seconds(5));
    const auto reply = connection.Read(std::chrono::seconds(10));
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, 413);
}

// A reply larger than the socket's buffer is written in part at once and the rest as the
// client reads; a slow reader gets it whole, then the answer to the request it sent behind.
TEST(ServerHttp, AReplyTooLargeForTheSocketReachesASlowReaderWhole) {
    auto server = ServerProcess::StartReferenceServer();
    ASSERT_TRUE(server);
    std::string large;
    // Counting numbers make each stretch of the text different, so a lost, repeated or swapped
    // part shows in the comparison; a run of one letter would hide a swap. The text stays below
    // the request cap.
    for (int i = 0; large.size() < 8 * 1024 * 1024; ++i) large += std::to_string(i) + ",";
    RawConnection connection(server->port());
    // Both requests go out in one write, so the second is already waiting while the first is being
    // answered.
    ASSERT_TRUE(connection.Send(EchoRequest(EchoStringEnvelope(large)) + EchoRequest(EchoStringEnvelope("behind")),
                                std::chrono::seconds(10)));
    // Nothing is read for half a second, which gives the reply time to fill the socket buffers.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const auto first = connection.Read(std::chrono::seconds(20));
    ASSERT_TRUE(first);
    EXPECT_EQ(first->status, 200);
    EXPECT_NE(first->body.find("<echoStringReturn>" + large + "</echoStringReturn>"), std::string::npos);
    const auto second = connection.Read(std::chrono::seconds(10));
    ASSERT_TRUE(second);
    EXPECT_NE(second->body.find(">behind<"), std::string::npos) << second->body;
}

// The description names the address the client used, or the one it reached when it named none.
TEST(ServerHttp, DescriptionNamesTheAddressTheClientUsed) {
    auto server = ServerProcess::StartReferenceServer();
    ASSERT_TRUE(server);
    const std::string reached = "http://127.0.0.1:" + server->port();
    // The rows cover a Host with another name and port, the query in upper case, an IPv6 literal
    // in brackets, and no Host at all. The last uses HTTP/1.0, since HTTP/1.1 requires the header.
    const struct {
        std::string request;
        std::string address;
    } cases[] = {
        {"GET /velt/baseDL?wsdl HTTP/1.1\r\nHost: echo.example:8123\r\n\r\n", "http://echo.example:8123/velt/baseDL"},
        {"GET /velt/groupBDL?WSDL HTTP/1.1\r\nHost: 127.0.0.1:" + server->port() + "\r\n\r\n",
         reached + "/velt/groupBDL"},
        {"GET /velt/cgroupB HTTP/1.1\r\nHost: [::1]:9\r\n\r\n", "http://[::1]:9/velt/cgroupB"},
        {"GET /velt/cgroupB HTTP/1.0\r\n\r\n", reached + "/velt/cgroupB"},
    };
    for (const auto& [request, address] : cases) {
        // A connection for each case, because the HTTP/1.0 exchange need not leave its connection
        // open.
        RawConnection connection(server->port());
        connection.Send(request);
        const auto reply = connection.Read();
        ASSERT_TRUE(reply) << request;
        EXPECT_EQ(reply->status, 200);
        EXPECT_NE(reply->body.find("location=\"" + address + "\""), std::string::npos) << request << reply->body;
        // Looks through the whole description, not just the location checked above.
        EXPECT_EQ(reply->body.find("localhost:8080"), std::string::npos);
    }
}

// A client that pauses between calls keeps its connection, up to the idle time-out.
TEST(ServerHttp, IdleConnectionIsKeptForTheIdleTimeout) {
    auto server = ServerProcess::StartReferenceServer();
    ASSERT_TRUE(server);
    RawConnection usual(server->port());
    ASSERT_TRUE(usual.Send(EchoRequest(kEchoString)));
    const auto announced = usual.Read();
    ASSERT_TRUE(announced);
    // 30 seconds is the time-out when no option is given. A missing header makes at() throw, which
    // also fails the test.
    EXPECT_EQ(announced->headers.at("keep-alive"), "timeout=30");

    auto brief = ServerProcess::StartReferenceServer({"--idle-timeout", "2"});
    ASSERT_TRUE(brief);
    RawConnection connection(brief->port());
    ASSERT_TRUE(connection.Send(EchoRequest(kEchoString)));
    const auto first = connection.Read();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->headers.at("keep-alive"), "timeout=2");
    // One second is half of the time-out set above, so the connection must still be open; the
    // request that follows shows that it also still works.
    EXPECT_FALSE(connection.ClosedWithin(std::chrono::seconds(1))) << "closed before its idle time-out";
    ASSERT_TRUE(connection.Send(EchoRequest(kEchoString)));
    const auto second = connection.Read();
    ASSERT_TRUE(second) << "the connection was closed after a pause shorter than the idle time-out";
    EXPECT_EQ(second->status, 200);
    // Taken once the reply has been read, when the server's own idle time may already be running.
    // The lower bound below is therefore one second and not the full two.
    const auto idleSince = std::chrono::steady_clock::now();
    EXPECT_TRUE(connection.ClosedWithin(std::chrono::seconds(10)));
    EXPECT_GE(std::chrono::steady_clock::now() - idleSince, std::chrono::seconds(1)) << "closed at once, not when idle";
}

TEST(ServerHttp, UnknownPathIsNotFoundAndGetServesTheDescription) {
    auto server = ServerProcess::StartReferenceServer();
    ASSERT_TRUE(server);
    auto client = ClientFor(*server);
    // Headers and body are valid, so the path alone can be the cause of the 404.
    auto missing = client->Post("/velt/other", kEchoStringHeaders, kEchoString, kXml);
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->status, 404);
    auto description = client->Get("/velt/cgroupB");
    ASSERT_TRUE(description);
    EXPECT_EQ(description->status, 200);
    EXPECT_NE(description->body.find("cgroupB#echoNestedArray"), std::string::npos);
}

TEST(ServerHttp, AnswersTenThousandRequestsOnOnePersistentConnection) {
    auto server = ServerProcess::StartReferenceServer();
    ASSERT_TRUE(server);
    auto client = ClientFor(*server);
    int failures = 0;
    for (int i = 0; i < 10000; ++i) {
        // Failures are counted, not asserted one by one, so a broken server gives one message and
        // not thousands.
        if (!IsEchoOfHello(client->Post("/velt/baseDL", kEchoStringHeaders, kEchoString, kXml))) ++failures;
    }
    EXPECT_EQ(failures, 0);
}

TEST(ServerHttp, ServesOneHundredConcurrentConnections) {
    auto server = ServerProcess::StartReferenceServer();
    ASSERT_TRUE(server);
    constexpr int kConnections = 100;
    constexpr int kRequestsEach = 20;
    // Both counters are shared by all the threads, so they have to be atomic.
    std::atomic<int> failures{0};
    std::atomic<int> ready{0};
    std::vector<std::thread> threads;
    for (int c = 0; c < kConnections; ++c) {
        threads.emplace_back([&] {
            // Each thread has its own client and with it its own connection; one shared client
            // would put the requests on a single connection.
            auto client = ClientFor(*server);
            ++ready;
            // Start together, so that the connections are open at the same time.
            while (ready < kConnections) std::this_thread::yield();
            for (int i = 0; i < kRequestsEach; ++i) {
                if (!IsEchoOfHello(client->Post("/velt/baseDL", kEchoStringHeaders, kEchoString, kXml))) ++failures;
            }
        });
    }
    // The threads hold references to the locals and to the server, so they must end before these
    // are destroyed and before the count is final.
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(failures, 0);
}

}  // namespace
}  // namespace velt::test
