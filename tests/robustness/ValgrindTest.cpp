// Each client under valgrind's memcheck: no invalid read or write, no use of uninitialised
// memory, in the program or in the system libraries it hands buffers to, and no block lost,
// against the reference server and against a few of the hostile replies.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "ChildProcess.h"
#include "ClientPrograms.h"
#include "HostileReplies.h"
#include "MisbehavingServer.h"
#include "ServerProcess.h"

namespace velt::test {
namespace {

// A block definitely lost is an error too, but for what the driver keeps until it exits by
// design: a result whose free() was dropped fails the run in every build.
ProgramResult RunUnderValgrind(Client client, const std::string& host, const std::string& port) {
    const ClientProgram& program = ProgramOf(client);
    const std::string suppressions =
        std::string("--suppressions=") + VALGRIND_SUPPRESSIONS + "/" + program.name + ".supp";
    return RunProgram(VALGRIND_PROGRAM,
                      {VALGRIND_PROGRAM, "-q", "--error-exitcode=99", "--leak-check=full", "--show-leak-kinds=definite",
                       "--errors-for-leak-kinds=definite", suppressions, program.path, host, port},
                      {"VELT_TIMEOUT=60"}, std::chrono::seconds(240));
}

class ValgrindTest : public testing::TestWithParam<Client> {};

TEST_P(ValgrindTest, NoMemoryErrorAgainstTheReferenceServer) {
    std::unique_ptr<ServerProcess> server = ServerProcess::StartReferenceServer();
    ASSERT_TRUE(server) << "the reference server did not start";

    const ProgramResult result = RunUnderValgrind(GetParam(), server->host(), server->port());

    EXPECT_FALSE(result.timedOut);
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.out, ExpectedOutput(GetParam(), server->port()));
}

// The replies that take the reader down its error paths deepest.
TEST_P(ValgrindTest, NoMemoryErrorAgainstHostileReplies) {
    const std::set<std::string> chosen{"truncated_body", "nesting_100000_deep", "invalid_utf8",
                                       "href_cycle",     "two_body_children",   "int_out_of_range"};
    for (const HostileCase& hostile : HostileCases()) {
        const std::optional<Target> target = TargetOf(GetParam(), hostile.slot);
        const bool applies = std::count(hostile.clients.begin(), hostile.clients.end(), GetParam()) > 0;
        if (!chosen.count(hostile.name) || !target || !applies) continue;
        SCOPED_TRACE(hostile.name);
        std::unique_ptr<MisbehavingServer> server =
            MisbehavingServer::Start(target->soapAction, [&](const std::string& url) {
                return hostile.reply(*target, {url, "", ""});
            });
        ASSERT_TRUE(server) << "the echo servers did not start";

        const ProgramResult result = RunUnderValgrind(GetParam(), "127.0.0.1", server->Port());

        EXPECT_FALSE(result.timedOut);
        EXPECT_EQ(result.exitCode, 0) << result.err;
        EXPECT_EQ(result.err, "");
        const std::string failed = hostile.verdict == Verdict::Fails ? target->soapAction : "";
        EXPECT_EQ(result.out, ExpectedOutput(GetParam(), server->Port(), failed));
    }
}

INSTANTIATE_TEST_SUITE_P(Clients, ValgrindTest, testing::ValuesIn(AllClients()),
                         [](const testing::TestParamInfo<Client>& info) { return ProgramOf(info.param).name; });

}  // namespace
}  // namespace velt::test
