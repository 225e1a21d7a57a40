// A kept connection that the server wrote to unasked: what it sent must never be taken
// for the reply to a later request.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <iterator>
#include <memory>
#include <string>
#include <thread>

#include "HttpConnection.h"
#include "ScopedEnvironment.h"
#include "ScriptedServer.h"

namespace velt::test {
namespace {

using std::chrono::milliseconds;

size_t OpenDescriptors() {
    return static_cast<size_t>(std::distance(std::filesystem::directory_iterator("/proc/self/fd"),
                                             std::filesystem::directory_iterator()));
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

    // Posts "call N" for N = 1..calls and expects each reply to echo its own request.
    void ExpectEachReplyIsItsOwn(int calls, milliseconds pause) {
        for (int n = 1; n <= calls; ++n) {
            const std::string body = "call " + std::to_string(n);
            HttpReply reply;
            ASSERT_TRUE(m_connection.Post(m_server.Url("/velt/baseDL"), "a#b", body, reply)) << body;
            EXPECT_EQ(reply.status, 200) << body;
            EXPECT_EQ(reply.body, body);
            std::this_thread::sleep_for(pause);
        }
    }

    ScopedEnvironment m_environment;
    ScriptedServer m_server;
    HttpConnection m_connection;
};

TEST_F(StrayBytesTest, AnUnrequestedResponseAfterAReplyIsNotTheNextReply) {
    m_server.SetHandler([](const RecordedRequest& request) {
        ScriptedReply reply = ScriptedReply::Xml(request.body);
        // Once, 20 ms after the reply, a whole response that nobody asked for.
        auto sent = std::make_shared<bool>(false);
        reply.stream = [sent] {
            if (*sent) return std::string();
            *sent = true;
            std::this_thread::sleep_for(milliseconds(20));
            return ScriptedReply::Xml("stray").Wire();
        };
        return reply;
    });
    // The pause lets the stray bytes arrive before the next request goes out.
    ExpectEachReplyIsItsOwn(4, milliseconds(150));
}

TEST_F(StrayBytesTest, AStrayLineEndAfterEachReplyBreaksNoCall) {
    m_server.SetHandler([](const RecordedRequest& request) {
        ScriptedReply reply = ScriptedReply::Xml(request.body);
        // Sent on its own, after the reply, so that it is not read together with it.
        auto sent = std::make_shared<bool>(false);
        reply.stream = [sent] {
            if (*sent) return std::string();
            *sent = true;
            std::this_thread::sleep_for(milliseconds(5));
            return std::string("\r\n");
        };
        return reply;
    });
    ExpectEachReplyIsItsOwn(2, milliseconds(50));
    // Each dirty connection is closed as its replacement opens, not left behind.
    const size_t before = OpenDescriptors();
    ExpectEachReplyIsItsOwn(8, milliseconds(50));
    EXPECT_LE(OpenDescriptors(), before + 1);
    EXPECT_EQ(m_server.ConnectionCount(), 10);
}

TEST_F(StrayBytesTest, AQuietConnectionIsStillReused) {
    m_server.SetHandler([](const RecordedRequest& request) { return ScriptedReply::Xml(request.body); });
    ExpectEachReplyIsItsOwn(5, milliseconds(10));
    EXPECT_EQ(m_server.ConnectionCount(), 1);
}

}  // namespace
}  // namespace velt::test
