#include "EchonestRun.h"

#include <gtest/gtest.h>

#include "ClientPrograms.h"
#include "ClientRuns.h"

using velt::test::Client;
using velt::test::ClientSanitizerSettings;
using velt::test::ExpectedHeader;
using velt::test::OutputLine;
using velt::test::ProgramResult;
using velt::test::RunProgram;

namespace echonest {

std::string Header(const std::string& host, const std::string& port) { return ExpectedHeader("echonest", host, port); }

std::string ResultLines(const std::vector<std::string>& verdicts) {
    size_t next = 0;
    return velt::test::ResultLines(Client::Nest, [&](const OutputLine&) { return verdicts.at(next++); });
}

ProgramResult RunEchonest(const std::vector<std::string>& arguments, std::vector<std::string> env) {
    std::vector<std::string> sanitizers = ClientSanitizerSettings(ECHONEST_LSAN_SUPPRESSIONS);
    env.insert(env.end(), sanitizers.begin(), sanitizers.end());
    std::vector<std::string> argv{"echonest"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return RunProgram(ECHONEST_PROGRAM, argv, env, std::chrono::seconds(60));
}

void ExpectCleanEnd(const ProgramResult& result) {
    EXPECT_FALSE(result.timedOut);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.err, "");
}

}  // namespace echonest
