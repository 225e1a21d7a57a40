#include "EchonestRun.h"

#include <gtest/gtest.h>

namespace echonest {

std::string Header(const std::string& host, const std::string& port) {
    return "Usage :\n echonest <server> <port>\n\nSending Requests to Server http://" + host + ":" + port +
           " ........\n\n";
}

std::string ResultLines(const std::vector<std::string>& verdicts) {
    std::string lines;
    for (size_t i = 0; i < std::size(kOperations); ++i) {
        lines += std::string("invoking ") + kOperations[i] + "...\n" + verdicts.at(i);
    }
    return lines;
}

ProgramResult RunEchonest(const std::vector<std::string>& arguments, std::vector<std::string> env) {
    // Harmless without sanitizers. With them: the call table that the program and the
    // runtime library both carry on purpose, and what the driver keeps until it ends.
    env.push_back("ASAN_OPTIONS=suppressions=" CALL_TABLE_ODR_SUPPRESSIONS);
    env.push_back("LSAN_OPTIONS=print_suppressions=0:suppressions=" ECHONEST_LSAN_SUPPRESSIONS);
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
