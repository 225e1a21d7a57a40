// echonest as a process against real servers and against none: its whole standard output.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "EchonestRun.h"
#include "ServerProcess.h"

namespace velt::test {
namespace {

using echonest::ExpectCleanEnd;
using echonest::Header;
using echonest::ResultLines;
using echonest::RunEchonest;

const std::vector<std::string> kAllSuccessful(4, "successful\n");
const std::vector<std::string> kAllFailed(4, "failed\n");

TEST(EchonestProgram, EveryTestSucceedsAgainstTheReferenceServer) {
    auto server = ServerProcess::StartReferenceServer();
    ASSERT_TRUE(server);
    ProgramResult result = RunEchonest({server->host(), server->port()});
    EXPECT_EQ(result.out, Header(server->host(), server->port()) + ResultLines(kAllSuccessful));
    ExpectCleanEnd(result);
}

TEST(EchonestProgram, EveryTestSucceedsAgainstThePhpPeer) {
    VELT_SKIP_WITHOUT_PHP();
    auto server = ServerProcess::StartPhpPeer();
    ASSERT_TRUE(server);
    ProgramResult result = RunEchonest({server->host(), server->port()});
    EXPECT_EQ(result.out, Header(server->host(), server->port()) + ResultLines(kAllSuccessful));
    ExpectCleanEnd(result);
}

TEST(EchonestProgram, EveryTestFailsWhereNothingListens) {
    std::string port = UnusedLoopbackPort();
    ProgramResult result = RunEchonest({"127.0.0.1", port});
    EXPECT_EQ(result.out, Header("127.0.0.1", port) + ResultLines(kAllFailed));
    ExpectCleanEnd(result);
}

TEST(EchonestProgram, EveryTestFailsWhenTheUrlDoesNotFitItsBuffer) {
    // Cut short at the buffer's end, this URL would still name a working service.
    auto server = ServerProcess::StartReferenceServer();
    ASSERT_TRUE(server);
    std::string host = server->host() + ":" + server->port() + "/velt/groupBDL?" + std::string(250, 'h');
    ProgramResult result = RunEchonest({host, server->port()});
    EXPECT_EQ(result.out, Header(host, server->port()) + ResultLines(kAllFailed));
    ExpectCleanEnd(result);
}

TEST(EchonestProgram, WithoutExactlyTwoArgumentsTheDefaultsAreUsed) {
    const std::vector<std::vector<std::string>> argumentLists = {{}, {"127.0.0.1"}, {"127.0.0.1", "8080", "extra"}};
    for (const std::vector<std::string>& arguments : argumentLists) {
        SCOPED_TRACE(arguments.size());
        // Whatever listens on localhost:80, the calls end quickly.
        ProgramResult result = RunEchonest(arguments, {"VELT_CONNECT_TIMEOUT=2", "VELT_TIMEOUT=5"});
        std::string header = Header("localhost", "80");
        ASSERT_EQ(result.out.substr(0, header.size()), header);
        // Each verdict depends on what listens there; the lines around them do not.
        std::string rest = result.out.substr(header.size());
        std::vector<std::string> verdicts;
        for (const char* operation : echonest::kOperations) {
            std::string invoking = std::string("invoking ") + operation + "...\n";
            ASSERT_EQ(rest.compare(0, invoking.size(), invoking), 0) << result.out;
            rest.erase(0, invoking.size());
            std::string verdict = rest.substr(0, rest.find('\n') + 1);
            EXPECT_TRUE(verdict == "successful\n" || verdict == "failed\n") << result.out;
            verdicts.push_back(verdict);
            rest.erase(0, verdict.size());
        }
        EXPECT_EQ(result.out, header + ResultLines(verdicts));
        ExpectCleanEnd(result);
    }
}

}  // namespace
}  // namespace velt::test
