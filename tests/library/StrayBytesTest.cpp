// A kept connection that the server wrote to unasked: what it sent must never be taken
// for the reply to a later request.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "ScopedEnvironment.h"
#include "ScriptedServer.h"
#include "transport/HttpConnection.h"

namespace velt::test {
namespace {

using std::chrono::milliseconds;

// The client's connections to `port`: sockets of this process whose peer is the server. The
// server's own sockets in this process close on their own time, so they are not counted.
size_t ClientConnectionsTo(uint16_t port) {
    size_t connections = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        const int fd = std::atoi(entry.path().filename().c_str());
        sockaddr_in peer{};
        socklen_t length = sizeof peer;
        if (::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &length) == 0 && peer.sin_family == AF_INET &&
            ntohs(peer.sin_port) == port)
            ++connections;
    }
    return connections;
}

class StrayBytesTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_environment.BypassProxies();
        for (const char* name : {"VELT_CONNECT_TIMEOUT", "VELT_TIMEOUT", "VELT_MAX_REPLY", "VELT_TRACE"}) {
            m_environment.Unset(name);
        }
        ASSERT_TRUE(m_server.Start());
    }
    void TearDown() override { m_server.Stop(); }

    // A reply stream that, once the reply is out, sends `stray` after `delay`, and counts
    // it in m_straysWritten when the server has written it.
    std::function<std::string()> StrayAfterReply(std::string stray, milliseconds delay) {
        auto step = std::make_shared<int>(0);
        return [this, step, stray, delay] {
            switch ((*step)++) {
                case 0:
                    std::this_thread::sleep_for(delay);
                    return stray;
                case 1:
                    ++m_straysWritten;
                    return std::string();
                default:
                    return std::string();
            }
        };
    }

    // Posts "call N" for N = 1..calls and expects each reply to echo its own request. With
    // `strays`, each next request waits until the stray bytes of the last reply are written,
    // so that they are on the connection before it is reused.
    void ExpectEachReplyIsItsOwn(int calls, bool strays) {
        for (int n = 1; n <= calls; ++n) {
            const std::string body = "call " + std::to_string(n);
            const int straysBefore = m_straysWritten;
            HttpReply reply;
            ASSERT_TRUE(m_connection.Post(m_server.Url("/velt/baseDL"), "a#b", body, reply)) << body;
            EXPECT_EQ(reply.status, 200) << body;
            EXPECT_EQ(reply.body, body);
            for (int waited = 0; strays && m_straysWritten == straysBefore && waited < 10000; waited += 5)
                std::this_thread::sleep_for(milliseconds(5));
        }
    }

    std::atomic<int> m_straysWritten{0};

    ScopedEnvironment m_environment;
    ScriptedServer m_server;
    HttpConnection m_connection;
};

TEST_F(StrayBytesTest, AnUnrequestedResponseAfterAReplyIsNotTheNextReply) {
    m_server.SetHandler([this](const RecordedRequest& request) {
        ScriptedReply reply = ScriptedReply::Xml(request.body);
        // 20 ms after the reply, a whole response that nobody asked for.
        reply.stream = StrayAfterReply(ScriptedReply::Xml("stray").Wire(), milliseconds(20));
        return reply;
    });
    ExpectEachReplyIsItsOwn(4, true);
}

TEST_F(StrayBytesTest, AStrayLineEndAfterEachReplyBreaksNoCall) {
    m_server.SetHandler([this](const RecordedRequest& request) {
        ScriptedReply reply = ScriptedReply::Xml(request.body);
        // Sent on its own, after the reply, so that it is not read together with it.
        reply.stream = StrayAfterReply("\r\n", milliseconds(5));
        return reply;
    });
    ExpectEachReplyIsItsOwn(10, true);
    // Each dirty connection is closed, not left behind: at most the last one is kept.
    EXPECT_LE(ClientConnectionsTo(m_server.Port()), 1u);
    EXPECT_EQ(m_server.ConnectionCount(), 10);
}

TEST_F(StrayBytesTest, AStrayReadWithTheReplyLeavesNoDirtyConnectionBehind) {
    m_server.SetHandler([this](const RecordedRequest& request) {
        ScriptedReply reply = ScriptedReply::Xml(request.body);
        if (request.body == "call 2") {
            // Call 2 comes on a fresh connection, since call 1's is dirty. Its stray goes in
            // the same write as the reply, so libcurl reads both at once and drops this
            // connection itself: what it keeps must not be call 1's dirty one.
            reply.raw = reply.Wire() + "\r\n";
            reply.stream = [this] {
                ++m_straysWritten;
                return std::string();
            };
        } else {
            reply.stream = StrayAfterReply("\r\n", milliseconds(5));
        }
        return reply;
    });
    ExpectEachReplyIsItsOwn(3, true);
    EXPECT_EQ(m_server.ConnectionCount(), 3);
}

TEST_F(StrayBytesTest, AQuietConnectionIsStillReused) {
    m_server.SetHandler([](const RecordedRequest& request) { return ScriptedReply::Xml(request.body); });
    ExpectEachReplyIsItsOwn(5, false);
    EXPECT_EQ(m_server.ConnectionCount(), 1);
}

}  // namespace
}  // namespace velt::test
