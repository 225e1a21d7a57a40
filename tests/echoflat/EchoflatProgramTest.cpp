// echoflat run as a tester runs it, against real servers on loopback and none.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "ClientPrograms.h"
#include "ClientRuns.h"
#include "ServerProcess.h"

namespace velt::test {
namespace {

// The driver keeps its test data and results until it exits; lsan.supp names exactly those.
const std::vector<std::string> kEnvironment = ClientSanitizerSettings(ECHOFLAT_LSAN_SUPPRESSIONS);

std::string Expected(const std::string& program, const std::string& host, const std::string& port,
                     const std::array<const char*, 4>& results) {
    std::size_t next = 0;
    return ExpectedHeader(program, host, port) +
           ResultLines(Client::Flat, [&](const OutputLine&) { return std::string(results.at(next++)) + "\n"; });
}

const std::array<const char*, 4> kAllSuccessful{"successful", "successful", "successful", "successful"};
const std::array<const char*, 4> kAllFailed{"failed", "failed", "failed", "failed"};

ProgramResult RunEchoflat(const std::vector<std::string>& arguments, std::vector<std::string> environment = {}) {
    std::vector<std::string> argv{ECHOFLAT};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    environment.insert(environment.end(), kEnvironment.begin(), kEnvironment.end());
    return RunProgram(ECHOFLAT, argv, environment, std::chrono::seconds(60));
}

void ExpectRun(const ProgramResult& run, const std::string& expectedOut) {
    EXPECT_FALSE(run.timedOut);
    EXPECT_EQ(run.out, expectedOut);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.exitCode, 0);
}

TEST(EchoflatProgram, PassesEveryTestAgainstTheReferenceServer) {
    auto server = ServerProcess::StartReferenceServer();
    ASSERT_NE(server, nullptr);
    ExpectRun(RunEchoflat({server->host(), server->port()}),
              Expected(ECHOFLAT, server->host(), server->port(), kAllSuccessful));
}

TEST(EchoflatProgram, PassesEveryTestAgainstPhpSoapServer) {
    VELT_SKIP_WITHOUT_PHP();
    auto server = ServerProcess::StartPhpPeer();
    ASSERT_NE(server, nullptr);
    ExpectRun(RunEchoflat({server->host(), server->port()}),
              Expected(ECHOFLAT, server->host(), server->port(), kAllSuccessful));
}

TEST(EchoflatProgram, FailsEveryTestWhenNothingListens) {
    std::string port = UnusedLoopbackPort();
    ExpectRun(RunEchoflat({"127.0.0.1", port}), Expected(ECHOFLAT, "127.0.0.1", port, kAllFailed));
}

// Host and port that do not fit the URL buffer: no call at all rather than one to a cut URL.
TEST(EchoflatProgram, FailsEveryTestWhenHostAndPortDoNotFitTheUrl) {
    std::string host(300, 'h');
    ExpectRun(RunEchoflat({host, "80"}), Expected(ECHOFLAT, host, "80", kAllFailed));
}

// Anything but two arguments means localhost and 80, whatever may answer there.
TEST(EchoflatProgram, UsesTheDefaultsUnlessGivenExactlyTwoArguments) {
    const std::vector<std::vector<std::string>> argumentLists{{}, {"127.0.0.1"}, {"127.0.0.1", "1", "extra"}};
    for (const auto& arguments : argumentLists) {
        SCOPED_TRACE(std::to_string(arguments.size()) + " arguments");
        ProgramResult run = RunEchoflat(arguments, {"VELT_CONNECT_TIMEOUT=2", "VELT_TIMEOUT=5"});
        std::string header = ExpectedHeader(ECHOFLAT, "localhost", "80");
        ASSERT_EQ(run.out.substr(0, header.size()), header);
        std::array<const char*, 4> results = kAllFailed;
        std::size_t at = header.size();
        for (std::size_t i = 0; i < results.size(); ++i) {
            at = run.out.find('\n', at) + 1;  // past the "invoking" line, checked below
            if (run.out.compare(at, 11, "successful\n") == 0) results[i] = "successful";
            at = run.out.find('\n', at) + 1;
        }
        ExpectRun(run, Expected(ECHOFLAT, "localhost", "80", results));
    }
}

}  // namespace
}  // namespace velt::test
