// echocore run as a tester runs it, standard input at end of input, its whole standard
// output compared with what it must print.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ClientRuns.h"
#include "Program.h"
#include "ServerProcess.h"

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
const std::string kReturnedBlock =
    "Returned String :\nsome string that is sent encoded to either base64Binary or hexBinary\n";

std::string Header(const std::string& host, const std::string& port) { return ExpectedHeader(kName, host, port); }

// The lines after the header: the fixed lines through `fixed`, and each call's verdict
// through `verdict`, given what a success prints after "successful\n". The pieces are
// made in output order.
template <typename Fixed, typename Verdict>
std::string ResultLines(Fixed fixed, Verdict verdict) {
    std::string lines;
    auto test = [&](const char* operation, const std::string& successBlock = "") {
        lines += fixed(std::string("invoking ") + operation + "...\n");
        lines += verdict(successBlock);
    };
    test("echoString");
    test("echoStringArray");
    lines += verdict("");
    lines += fixed("Done\n");
    for (const char* operation : {"echoInteger", "echoIntegerArray", "echoFloat", "echoFloatArray", "echoStruct",
                                  "echoStructArray", "echoVoid"})
        test(operation);
    test("echoBase64", kReturnedBlock);
    test("echoDate");
    test("echoHexBinary", kReturnedBlock);
    test("echoDecimal");
    test("echoBoolean");
    return lines;
}

std::string AsItStands(const std::string& text) { return text; }

std::string EverySuccessful() {
    return ResultLines(AsItStands, [](const std::string& block) { return "successful\n" + block; });
}

std::string EveryFailed() {
    return ResultLines(AsItStands, [](const std::string&) { return std::string("failed\n"); });
}

// Whether `out` holds the result lines with any verdict on each call, walking it piece by
// piece: the fixed lines as they stand, each verdict a success (with its block) or a failure.
bool HasAnyVerdicts(const std::string& out) {
    size_t at = 0;
    bool matches = true;
    auto take = [&](const std::string& piece) {
        matches = matches && out.compare(at, piece.size(), piece) == 0;
        if (matches) at += piece.size();
        return piece;
    };
    ResultLines(take, [&](const std::string& block) {
        std::string success = "successful\n" + block;
        return take(out.compare(at, success.size(), success) == 0 ? success : "failed\n");
    });
    return matches && at == out.size();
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
