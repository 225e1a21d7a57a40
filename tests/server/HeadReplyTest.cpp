// Replies to HEAD are GET's without the body, whatever their status: a kept-alive client reads
// its next reply from the right byte.

#include "RawHttp.h"
#include "ServerProcess.h"

#include <gtest/gtest.h>

#include <string>

namespace velt::test {
namespace {

// The value of a field in the reply's header; empty when it has none.
std::string Field(const std::string& reply, const std::string& name) {
    const std::size_t at = reply.find("\r\n" + name + ": ");
    if (at == std::string::npos || at > reply.find("\r\n\r\n")) return "";
    const std::size_t value = at + name.size() + 4;
    return reply.substr(value, reply.find("\r\n", value) - value);
}

// HEAD is answered as GET is, with GET's status and Content-Length, and nothing after the
// header: the next reply on the connection parses.
TEST(HeadReply, IsGetWithoutTheBody) {
    auto server = ServerProcess::StartReferenceServer();
    ASSERT_TRUE(server);
    const std::string next = "GET /velt/baseDL HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
    for (const char* target : {"/", "/velt/baseDL", "/velt/cgroupB?wsdl", "/nowhere"}) {
        SCOPED_TRACE(target);
        const std::string request = std::string(" ") + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n";
        const std::string get = ExchangeUntilClosed(server->port(), "GET" + request + "Connection: close\r\n\r\n");
        const std::string received = ExchangeUntilClosed(server->port(), "HEAD" + request + "\r\n" + next);
        ASSERT_EQ(received.substr(0, 13), get.substr(0, 13)) << received;
        EXPECT_EQ(Field(received, "Content-Length"), std::to_string(get.size() - get.find("\r\n\r\n") - 4));
        const std::size_t headerEnd = received.find("\r\n\r\n");
        ASSERT_NE(headerEnd, std::string::npos) << received;
        const std::string after = received.substr(headerEnd + 4);
        EXPECT_EQ(after.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << after;
        EXPECT_NE(after.find("</wsdl:definitions>"), std::string::npos) << after;
    }
    // Not for SOAP work, which only POST asks for.
    const std::string soap =
        ExchangeUntilClosed(server->port(),
                            "HEAD /velt/baseDL HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n"
                            "Content-Type: text/xml\r\n\r\n");
    EXPECT_EQ(soap.rfind("HTTP/1.1 200 ", 0), 0u) << soap;
}

// A refusal that closes the connection sends nothing after its header either, however early
// in the request it comes.
TEST(HeadReply, RefusalBeforeCloseCarriesNoBody) {
    auto server = ServerProcess::StartReferenceServer();
    ASSERT_TRUE(server);
    const struct {
        const char* status;
        std::string request;
    } cases[] = {
        {"HTTP/1.1 400 ", "HEAD /velt/baseDL HTTP/1.1\r\nHost: a<b\r\n\r\n"},
        {"HTTP/1.1 400 ", "HEAD /velt/baseDL HTTP/1.1\nHost: 127.0.0.1\n\n"},
        {"HTTP/1.1 400 ", "HEAD /velt/baseDL HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: x\r\n\r\n"},
        {"HTTP/1.1 413 ", "HEAD /velt/baseDL HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 99999999999\r\n\r\n"},
        {"HTTP/1.1 431 ",
         "HEAD /velt/baseDL HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Long: " + std::string(70000, 'a') + "\r\n\r\n"},
    };
    for (const auto& [status, request] : cases) {
        SCOPED_TRACE(status);
        const std::string received = ExchangeUntilClosed(server->port(), request);
        ASSERT_EQ(received.rfind(status, 0), 0u) << received.substr(0, 200);
        const std::size_t headerEnd = received.find("\r\n\r\n");
        ASSERT_NE(headerEnd, std::string::npos) << received;
        EXPECT_EQ(received.substr(headerEnd + 4), "");
        EXPECT_NE(Field(received, "Content-Length"), "0") << "the length of the body a GET would get";
    }
}

}  // namespace
}  // namespace velt::test
