// Edges of HTTP/1.1 where servers differ, held to one reading: no interim reply to an HTTP/1.0
// client, a chunked body's trailer never taken for header fields, and one outcome for a
// request with bare LF line ends however its bytes arrive.

#include "RawHttp.h"
#include "ServerProcess.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

namespace velt::test {
namespace {

using namespace std::chrono_literals;

const std::string kBody = EchoStringEnvelope("hello");

std::string Head(const std::string& version, const std::string& fields) {
    return "POST /velt/baseDL " + version + "\r\nHost: 127.0.0.1\r\nContent-Type: text/xml\r\n" + fields + "\r\n";
}

// A 1xx reply is for HTTP/1.1 clients only: a 1.0 client that asks for 100 Continue gets none,
// and its request is answered once it sends the body all the same.
TEST(HttpEdge, NoInterimReplyToAnHttp10Client) {
    auto server = ServerProcess::StartReferenceServer();
    ASSERT_TRUE(server);
    RawConnection connection(server->port());
    ASSERT_TRUE(connection.Send(Head("HTTP/1.0",
                                     "SOAPAction: \"baseDL#echoString\"\r\nExpect: 100-continue\r\n"
                                     "Content-Length: " +
                                         std::to_string(kBody.size()) + "\r\n")));
    ASSERT_TRUE(connection.ReadByPeerWithin(5s));
    std::this_thread::sleep_for(200ms);
    ASSERT_TRUE(connection.Send(kBody));
    const auto reply = connection.Read();
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, 200);
    EXPECT_NE(reply->body.find("<echoStringReturn>hello</echoStringReturn>"), std::string::npos) << reply->body;
}

// A SOAPAction sent only in the trailer is no SOAPAction: --strict wants one in the header.
TEST(HttpEdge, ATrailerIsNoHeaderField) {
    auto server = ServerProcess::StartReferenceServer();
    ASSERT_TRUE(server);
    char size[16];
    std::snprintf(size, sizeof size, "%zx", kBody.size());
    const std::string chunked = std::string(size) + "\r\n" + kBody + "\r\n0\r\n";
    const struct {
        const char* what;
        std::string request;
        int status;
    } cases[] = {
        {"SOAPAction in the header",
         Head("HTTP/1.1", "SOAPAction: \"baseDL#echoString\"\r\nTransfer-Encoding: chunked\r\n") + chunked + "\r\n",
         200},
        {"SOAPAction in the trailer",
         Head("HTTP/1.1", "Transfer-Encoding: chunked\r\n") + chunked + "SOAPAction: \"baseDL#echoString\"\r\n\r\n",
         500},
    };
    for (const auto& [what, request, status] : cases) {
        RawConnection connection(server->port());
        ASSERT_TRUE(connection.Send(request)) << what;
        const auto reply = connection.Read();
        ASSERT_TRUE(reply) << what;
        EXPECT_EQ(reply->status, status) << what << ": " << reply->body;
    }
}

// Refused at once whether the request comes in one piece or its first bytes come apart.
TEST(HttpEdge, BareLineFeedsAreRefusedHoweverTheRequestIsSplit) {
    auto server = ServerProcess::StartReferenceServer();
    ASSERT_TRUE(server);
    const std::string request = "GET /velt/baseDL HTTP/1.1\nHost: 127.0.0.1\n\n";
    for (const std::size_t first : {request.size(), std::size_t{1}, std::size_t{4}, std::size_t{17}, std::size_t{27}}) {
        SCOPED_TRACE(first);
        RawConnection connection(server->port());
        ASSERT_TRUE(connection.Send(request.substr(0, first)));
        ASSERT_TRUE(connection.ReadByPeerWithin(5s));
        connection.Send(request.substr(first));
        const auto reply = connection.Read(5s);
        ASSERT_TRUE(reply) << "no reply within 5 s";
        EXPECT_EQ(reply->status, 400);
        EXPECT_TRUE(connection.ClosedWithin(5s));
    }
}

}  // namespace
}  // namespace velt::test
