// Replies to HEAD carry their header only, whatever their status: a kept-alive client reads
// its next reply from the right byte.

#include "ServerProcess.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>

namespace velt::test {
namespace {

// Sends `requests` on one loopback connection and returns every byte the server sends until
// it closes (or 10 s pass).
std::string Exchange(const std::string& port, const std::string& requests) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(std::stoi(port)));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::string received;
    // A failed connect or a partial send skips the reading and returns an empty string, which
    // fails the callers' status check. MSG_NOSIGNAL turns a write to a closed peer into an error
    // instead of a SIGPIPE that would end the test program.
    if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
        send(fd, requests.data(), requests.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(requests.size())) {
        // One deadline covers the whole exchange: the time left is worked out again before each
        // poll, so a server that sends a byte now and then cannot prolong it.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        for (;;) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            pollfd ready{fd, POLLIN, 0};
            // The time left is checked before poll sees it, because poll takes a negative timeout
            // as waiting for ever.
            if (left.count() <= 0 || poll(&ready, 1, static_cast<int>(left.count())) <= 0) break;
            char chunk[4096];
            const ssize_t got = recv(fd, chunk, sizeof chunk, 0);
            if (got <= 0) break;
            received.append(chunk, static_cast<std::size_t>(got));
        }
    }
    close(fd);
    return received;
}

TEST(HeadReply, CarriesNoBodySoThatTheNextReplyParses) {
    auto server = ServerProcess::StartReferenceServer();
    ASSERT_TRUE(server);
    // Only this second request asks for the close. The HEAD before it leaves the connection open,
    // and the close after the GET is what ends Exchange before its time limit.
    const std::string get = "GET /velt/baseDL HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
    const struct {
        const char* head;
        const char* status;
    } cases[] = {
        {"HEAD /velt/baseDL HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", "HTTP/1.1 405 "},
        {"HEAD /nowhere HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", "HTTP/1.1 404 "},
    };
    for (const auto& [head, status] : cases) {
        SCOPED_TRACE(head);
        // Both requests go out in one send, so the second reply follows the first directly in the
        // received bytes.
        const std::string received = Exchange(server->port(), head + get);
        // rfind with position 0 can match only at the very start, so this is a prefix test.
        ASSERT_EQ(received.rfind(status, 0), 0u) << received;
        const std::size_t headerEnd = received.find("\r\n\r\n");
        ASSERT_NE(headerEnd, std::string::npos) << received;
        // The four bytes skipped are the blank line's CRLF CRLF. Had the HEAD reply carried a
        // body, it would stand here in place of the next status line.
        const std::string next = received.substr(headerEnd + 4);
        EXPECT_EQ(next.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << next;
        EXPECT_NE(next.find("</wsdl:definitions>"), std::string::npos) << next;
    }
}

// A refusal that closes the connection sends nothing after its header either.
TEST(HeadReply, RefusalBeforeCloseCarriesNoBody) {
    auto server = ServerProcess::StartReferenceServer();
    ASSERT_TRUE(server);
    // The request does not ask for a close, so Exchange returns early only if the server closes by
    // itself after refusing the Host value.
    const std::string received = Exchange(server->port(), "HEAD /velt/baseDL HTTP/1.1\r\nHost: a<b\r\n\r\n");
    ASSERT_EQ(received.rfind("HTTP/1.1 400 ", 0), 0u) << received;
    const std::size_t headerEnd = received.find("\r\n\r\n");
    ASSERT_NE(headerEnd, std::string::npos) << received;
    EXPECT_EQ(received.substr(headerEnd + 4), "");
}

}  // namespace
}  // namespace velt::test
