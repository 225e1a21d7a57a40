// echocore run as a tester runs it, standard input at end of input, its whole standard
// output compared with what it must print.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ChildProcess.h"
#include "ClientPrograms.h"
#include "ClientRuns.h"
#include "ServerProcess.h"

namespace velt::test {
namespace {

const std::string kProgram = ECHOCORE_PROGRAM;
const std::string kName = "echocore";
// Under the sanitizers: the allocations the driver keeps on purpose, and the call table
// that the program and the runtime library both carry. Harmless without them.
const std::vector<std::string> kSanitizerEnv = ClientSanitizerSettings(ECHOCORE_LSAN_SUPPRESSIONS);
// Runs that fall back to localhost:80 end quickly whatever listens there.
std::vector<std::string> DefaultTargetEnv() {
    std::vector<std::string> env = kSanitizerEnv;
    env.insert(env.end(), {"VELT_CONNECT_TIMEOUT=2", "VELT_TIMEOUT=5"});
    return env;
}

std::string Header(const std::string& host, const std::string& port) { return ExpectedHeader(kName, host, port); }

std::string EverySuccessful() {
    return ResultLines(Client::Core, [](const OutputLine& line) { return line.text; });
}

std::string EveryFailed() {
    return ResultLines(Client::Core, [](const OutputLine&) { return std::string("failed\n"); });
}

// Whether `out` holds the result lines with any verdict on each call: the fixed lines as
// they stand, each verdict a success (with what follows it) or a failure.
bool HasAnyVerdicts(const std::string& out) {
    size_t at = 0;
    auto take = [&](const std::string& piece) {
        if (out.compare(at, piece.size(), piece) != 0) return false;
        at += piece.size();
        return true;
    };
    for (const OutputLine& line : ProgramOf(Client::Core).lines) {
        bool taken = line.soapAction.empty() ? take(line.text) : take(line.text) || take("failed\n");
        if (!taken) return false;
    }
    return at == out.size();
}

ProgramResult RunEchocore(const std::vector<std::string>& arguments,
                          const std::vector<std::string>& env = kSanitizerEnv) {
    std::vector<std::string> argv{kName};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return RunProgram(kProgram, argv, env, std::chrono::seconds(60));
}

void ExpectCleanEnd(const ProgramResult& result) {
    EXPECT_FALSE(result.timedOut);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.err, "");
}

TEST(EchocoreProgram, EveryCallSucceedsAgainstTheReferenceServer) {
    auto server = ServerProcess::StartReferenceServer();
    ASSERT_TRUE(server);
    ProgramResult result = RunEchocore({server->host(), server->port()});
    EXPECT_EQ(result.out, Header(server->host(), server->port()) + EverySuccessful());
    ExpectCleanEnd(result);
}

TEST(EchocoreProgram, EveryCallSucceedsAgainstThePhpPeer) {
    VELT_SKIP_WITHOUT_PHP();
    auto server = ServerProcess::StartPhpPeer();
    ASSERT_TRUE(server);
    ProgramResult result = RunEchocore({server->host(), server->port()});
    EXPECT_EQ(result.out, Header(server->host(), server->port()) + EverySuccessful());
    ExpectCleanEnd(result);
}

TEST(EchocoreProgram, EveryCallFailsWhereNothingListens) {
    std::string port = UnusedLoopbackPort();
    ProgramResult result = RunEchocore({"127.0.0.1", port});
    EXPECT_EQ(result.out, Header("127.0.0.1", port) + EveryFailed());
    ExpectCleanEnd(result);
}

TEST(EchocoreProgram, EveryCallFailsWhenTheUrlWouldNotFit) {
    // Cut to the buffer, this URL would still reach a working service.
    auto server = ServerProcess::StartReferenceServer();
    ASSERT_TRUE(server);
    std::string host = server->host() + ":" + server->port() + "/velt/baseDL#" + std::string(250, 'x');
    ProgramResult result = RunEchocore({host, server->port()});
    EXPECT_EQ(result.out, Header(host, server->port()) + EveryFailed());
    ExpectCleanEnd(result);
}

TEST(EchocoreProgram, OnlyTwoArgumentsChooseTheServer) {
    // The ignored arguments name a working server, which must not be called.
    auto server = ServerProcess::StartReferenceServer();
    ASSERT_TRUE(server);
    const std::vector<std::vector<std::string>> ignored = {
        {}, {server->host()}, {server->host(), server->port(), "extra"}};
    for (const std::vector<std::string>& arguments : ignored) {
        SCOPED_TRACE(arguments.size());
        ProgramResult result = RunEchocore(arguments, DefaultTargetEnv());
        std::string header = Header("localhost", "80");
        ASSERT_EQ(result.out.substr(0, header.size()), header);
        EXPECT_TRUE(HasAnyVerdicts(result.out.substr(header.size()))) << result.out;
        ExpectCleanEnd(result);
    }
}

}  // namespace
}  // namespace velt::test
