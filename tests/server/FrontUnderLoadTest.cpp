// The HTTP front in process under many short connections spread over its loops, some of whose
// requests go to the workers, while new ones are admitted: built with ThreadSanitizer, it
// shows that a connection's state is touched by its own loop only, and the shared counts
// under their lock.

#include "EchoServices.h"
#include "HttpFront.h"
#include "Polling.h"
#include "RawHttp.h"
#include "SchemaValidator.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace velt::test {
namespace {

using namespace velt::server;

TEST(FrontUnderLoad, ConnectionsThatLeaveBeforeTheirReplyDoNotDisturbTheOthers) {
    RestrictXmlLoadingToEmbeddedSchemas();
    HttpFront front(MakeEchoServices(), nullptr);
    const int port = front.Bind("127.0.0.1", 0);
    ASSERT_GT(port, 0);
    std::thread loop([&] { EXPECT_TRUE(front.Run()); });

    // Each client sends a request and goes at once, so that many replies find their connection
    // closed, and the last reference to it is dropped wherever its answer ends.
    constexpr int kClients = 32;
    constexpr int kConnectionsEach = 300;
    const std::string request = EchoRequest(EchoStringEnvelope("hello"));
    const std::string large = EchoRequest(EchoStringEnvelope(std::string(80 * 1024, 'x')));
    std::vector<std::thread> clients;
    for (int client = 0; client < kClients; ++client) {
        clients.emplace_back([&] {
            for (int i = 0; i < kConnectionsEach; ++i) {
                RawConnection connection(std::to_string(port));
                connection.Send(i % 10 == 5 ? large : request, std::chrono::seconds(2));
                if (i % 10 == 0) connection.Read(std::chrono::seconds(5));
            }
        });
    }
    for (std::thread& client : clients) client.join();

    // The loops may still be closing what the clients left (a full table turns a newcomer
    // away meanwhile); once they have, an ordinary request is echoed.
    std::string last;
    const bool echoed = PollUntil(
        [&] {
            RawConnection canary(std::to_string(port));
            const auto reply = canary.Send(request) ? canary.Read() : std::nullopt;
            last = reply ? std::to_string(reply->status) + " " + reply->body : "no reply";
            return reply && reply->status == 200 &&
                   reply->body.find("<echoStringReturn>hello</echoStringReturn>") != std::string::npos;
        },
        std::chrono::seconds(10), std::chrono::milliseconds(50));
    EXPECT_TRUE(echoed) << last;

    front.Stop();
    loop.join();
}

}  // namespace
}  // namespace velt::test
