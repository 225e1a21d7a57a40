// echocore run as a tester runs it, standard input at end of input, its whole standard
// output compared with what it must print.
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Program.h"
#include "ServerProcess.h"

namespace {

const std::string kProgram = ECHOCORE_PROGRAM;
const std::string kName = "echocore";
const std::string kSuppressions = "LSAN_OPTIONS=suppressions=" ECHOCORE_LSAN_SUPPRESSIONS;
// Runs that fall back to localhost:80 end quickly whatever listens there.
const std::vector<std::string> kDefaultTargetEnv = {kSuppressions, "VELT_CONNECT_TIMEOUT=2", "VELT_TIMEOUT=5"};
const std::string kReturnedBlock =
    "Returned String :\nsome string that is sent encoded to either base64Binary or hexBinary\n";

std::string Header(const std::string& host, const std::string& port) {
    return "Usage :\n " + kName + " <server> <port>\n\nSending Requests to Server http://" + host + ":" + port +
           " ........\n\n";
}

// The lines after the header: the fixed lines through `fixed`, and each call's verdict
// through `verdict`, given what a success prints after "successful\n".
template <typename Fixed, typename Verdict>
std::string ResultLines(Fixed fixed, Verdict verdict) {
    auto invoking = [&](const char* operation) { return fixed(std::string("invoking ") + operation + "...\n"); };
    std::string lines = invoking("echoString") + verdict("");
    lines += invoking("echoStringArray") + verdict("") + verdict("") + fixed("Done\n");
    for (const char* operation : {"echoInteger", "echoIntegerArray", "echoFloat", "echoFloatArray", "echoStruct",
                                  "echoStructArray", "echoVoid"})
        lines += invoking(operation) + verdict("");
    lines += invoking("echoBase64") + verdict(kReturnedBlock);
    lines += invoking("echoDate") + verdict("");
    lines += invoking("echoHexBinary") + verdict(kReturnedBlock);
    lines += invoking("echoDecimal") + verdict("");
    lines += invoking("echoBoolean") + verdict("");
    return lines;
}

std::string AsItStands(const std::string& text) { return text; }

std::string EverySuccessful() {
    return ResultLines(AsItStands, [](const std::string& block) { return "successful\n" + block; });
}

std::string EveryFailed() {
    return ResultLines(AsItStands, [](const std::string&) { return std::string("failed\n"); });
}

std::string Escaped(const std::string& text) {
    static const std::regex special(R"([\\^$.|?*+()\[\]{}])");
    return std::regex_replace(text, special, R"(\$&)");
}

// Any verdict on any line, in the shape the output rules give it.
std::regex AnyVerdicts() {
    return std::regex(ResultLines(Escaped, [](const std::string& block) {
        return "(" + Escaped("successful\n" + block) + "|failed\n)";
    }));
}

ProgramResult Run(const std::vector<std::string>& arguments,
                  const std::vector<std::string>& env = {kSuppressions}) {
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
    ProgramResult result = Run({server->host(), server->port()});
    EXPECT_EQ(result.out, Header(server->host(), server->port()) + EverySuccessful());
    ExpectCleanEnd(result);
}

TEST(EchocoreProgram, EveryCallSucceedsAgainstThePhpPeer) {
    auto server = ServerProcess::StartPhpPeer();
    ASSERT_TRUE(server);
    ProgramResult result = Run({server->host(), server->port()});
    EXPECT_EQ(result.out, Header(server->host(), server->port()) + EverySuccessful());
    ExpectCleanEnd(result);
}

TEST(EchocoreProgram, EveryCallFailsWhereNothingListens) {
    std::string port = UnusedLoopbackPort();
    ProgramResult result = Run({"127.0.0.1", port});
    EXPECT_EQ(result.out, Header("127.0.0.1", port) + EveryFailed());
    ExpectCleanEnd(result);
}

TEST(EchocoreProgram, EveryCallFailsWhenTheUrlWouldNotFit) {
    // Cut to the buffer, this URL would still reach a working service.
    auto server = ServerProcess::StartReferenceServer();
    ASSERT_TRUE(server);
    std::string host = server->host() + ":" + server->port() + "/velt/baseDL#" + std::string(250, 'x');
    ProgramResult result = Run({host, server->port()});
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
        ProgramResult result = Run(arguments, kDefaultTargetEnv);
        std::string header = Header("localhost", "80");
        ASSERT_EQ(result.out.substr(0, header.size()), header);
        EXPECT_TRUE(std::regex_match(result.out.substr(header.size()), AnyVerdicts())) << result.out;
        ExpectCleanEnd(result);
    }
}

}  // namespace
