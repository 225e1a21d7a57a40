/*
 * Builds the output expected of the echonest program, runs the program with a limit of 60 seconds,
 * and checks that a run ended well.
 */
#include "EchonestRun.h"

#include <gtest/gtest.h>

#include "ClientRuns.h"

namespace echonest {

std::string Header(const std::string& host, const std::string& port) { return ExpectedHeader("echonest", host, port); }

std::string ResultLines(const std::vector<std::string>& verdicts) {
    std::string lines;
    // Each verdict brings its own newline. Fewer verdicts than operations make at() throw; further
    // ones are ignored.
    for (size_t i = 0; i < std::size(kOperations); ++i) {
        lines += std::string("invoking ") + kOperations[i] + "...\n" + verdicts.at(i);
    }
    return lines;
}

ProgramResult RunEchonest(const std::vector<std::string>& arguments, std::vector<std::string> env) {
    std::vector<std::string> sanitizers = ClientSanitizerSettings(ECHONEST_LSAN_SUPPRESSIONS);
    env.insert(env.end(), sanitizers.begin(), sanitizers.end());
    // The program's name comes first, as argv[0], ahead of the caller's arguments.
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
