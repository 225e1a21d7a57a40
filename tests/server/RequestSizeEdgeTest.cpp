// The server's cap on a request body on both sides of its edge: 16 MiB is answered, one
// byte more is refused with 413, whatever the body's framing.
#include "RawHttp.h"
#include "ServerProcess.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace velt::test {
namespace {

using namespace std::chrono_literals;

// Sends one echo request, padded with spaces to an exact length, once at the cap of 16 * 1,048,576
// = 16,777,216 bytes and once a byte above it. BodyOfSize makes the body, a Framing function wraps
// it in HTTP, Exchange carries it over a connection, and the test judges the reply by IsHelloEcho
// or by its status.
constexpr size_t kMaxBodyBytes = 16 << 20;

// An echoString request of exactly `size` bytes: white space after the Envelope is allowed.
std::string BodyOfSize(size_t size) {
    std::string body = EchoStringEnvelope("hello");
    // A size below the envelope's own length would cut it; both sizes used here are far above
    // that.
    body.resize(size, ' ');
    return body;
}

// Ends after a header line without the blank line, so that Chunked can add its own header.
const char* const kRequestHead =
    "POST /velt/baseDL HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: text/xml; charset=utf-8\r\n"
    "SOAPAction: \"baseDL#echoString\"\r\n";

std::string Chunked(const std::string& body) {
    std::string request = std::string(kRequestHead) + "Transfer-Encoding: chunked\r\n\r\n";
    constexpr size_t kChunk = 1 << 20;
    // The last piece may be short: 16 MiB makes 16 full chunks, and one byte more makes a 17th
    // chunk of one byte.
    for (size_t at = 0; at < body.size(); at += kChunk) {
        const std::string chunk = body.substr(at, kChunk);
        char size[32];
        // Chunk sizes are hexadecimal without a prefix: a full chunk is announced as "100000".
        std::snprintf(size, sizeof size, "%zx\r\n", chunk.size());
        request += size + chunk + "\r\n";
    }
    return request + "0\r\n\r\n";
}

bool IsHelloEcho(const std::optional<RawConnection::Reply>& reply) {
    return reply && reply->status == 200 &&
           reply->body.find("<echoStringReturn>hello</echoStringReturn>") != std::string::npos;
}

class RequestSizeEdge : public testing::Test {
protected:
    void SetUp() override {
        m_server = ServerProcess::StartReferenceServer();
        // A fatal failure here keeps the test body from running, so Exchange does not meet a null
        // m_server.
        ASSERT_TRUE(m_server) << "the reference server did not start";
    }

    std::optional<RawConnection::Reply> Exchange(const std::string& request) {
        RawConnection connection(m_server->port());
        // The result of Send is not checked, since the server may refuse an oversized body before
        // all of it is sent. The reply decides.
        connection.Send(request, 30s);
        return connection.Read(30s);
    }

    std::unique_ptr<ServerProcess> m_server;
};

TEST_F(RequestSizeEdge, BodyOf16MiBIsAnsweredAndOneByteMoreRefused) {
    struct Framing {
        const char* name;
        std::string (*request)(const std::string& body);
    };
    const Framing framings[] = {
        {"Content-Length", [](const std::string& body) { return EchoRequest(body); }},
        {"chunked", &Chunked},
    };
    for (const Framing& framing : framings) {
        SCOPED_TRACE(framing.name);
        EXPECT_TRUE(IsHelloEcho(Exchange(framing.request(BodyOfSize(kMaxBodyBytes)))));
        const auto over = Exchange(framing.request(BodyOfSize(kMaxBodyBytes + 1)));
        ASSERT_TRUE(over);
        EXPECT_EQ(over->status, 413);
    }
}

}  // namespace
}  // namespace velt::test
