// The reference server as a process on loopback: PHP's SoapClient round trip over every
// operation, faults over HTTP, the request size bound, keep-alive and concurrent connections.

#include "Program.h"
#include "ServerProcess.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

const std::string kEchoString =
    "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\"><SOAP-ENV:Body>"
    "<ns1:echoString xmlns:ns1=\"http://soapinterop.org/\"><inputString>hello</inputString></ns1:echoString>"
    "</SOAP-ENV:Body></SOAP-ENV:Envelope>";
const httplib::Headers kEchoStringHeaders{{"SOAPAction", "\"baseDL#echoString\""}};
constexpr const char* kXml = "text/xml; charset=utf-8";

bool IsEchoOfHello(const httplib::Result& result) {
    return result && result->status == 200 &&
           result->body.find("<echoStringReturn>hello</echoStringReturn>") != std::string::npos;
}

std::unique_ptr<httplib::Client> ClientFor(const ServerProcess& server) {
    auto client = std::make_unique<httplib::Client>(server.host(), std::stoi(server.port()));
    client->set_keep_alive(true);
    client->set_tcp_nodelay(true);
    client->set_connection_timeout(5);
    client->set_read_timeout(10);
    return client;
}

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
    const std::string huge(17 * 1024 * 1024, ' ');
    auto result = ClientFor(*server)->Post("/velt/baseDL", kEchoStringHeaders, huge + kEchoString, kXml);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, 413);
}

TEST(ServerHttp, UnknownPathIsNotFoundAndGetServesTheDescription) {
    auto server = ServerProcess::StartReferenceServer();
    ASSERT_TRUE(server);
    auto client = ClientFor(*server);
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
        if (!IsEchoOfHello(client->Post("/velt/baseDL", kEchoStringHeaders, kEchoString, kXml))) ++failures;
    }
    EXPECT_EQ(failures, 0);
}

TEST(ServerHttp, ServesOneHundredConcurrentConnections) {
    auto server = ServerProcess::StartReferenceServer();
    ASSERT_TRUE(server);
    constexpr int kConnections = 100;
    constexpr int kRequestsEach = 20;
    std::atomic<int> failures{0};
    std::atomic<int> ready{0};
    std::vector<std::thread> threads;
    for (int c = 0; c < kConnections; ++c) {
        threads.emplace_back([&] {
            auto client = ClientFor(*server);
            ++ready;
            // Start together, so that the connections are open at the same time.
            while (ready < kConnections) std::this_thread::yield();
            for (int i = 0; i < kRequestsEach; ++i) {
                if (!IsEchoOfHello(client->Post("/velt/baseDL", kEchoStringHeaders, kEchoString, kXml))) ++failures;
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(failures, 0);
}

}  // namespace
