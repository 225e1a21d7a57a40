// Running a program of the project as a tester would: standard input at end of input,
// standard output and standard error captured.
#pragma once

#include <chrono>
#include <string>
#include <vector>

struct ProgramResult {
    std::string out;
    std::string err;
    int exitCode = -1;      // -1 when the program did not exit by itself
    bool timedOut = false;  // killed after the time limit
};

// Runs `path` with the argument vector `argv` (argv[0] included, as the program sees it),
// the environment of the test plus `env` ("NAME=value" entries, which override), and
// standard input at end of input.
ProgramResult RunProgram(const std::string& path, const std::vector<std::string>& argv,
                         const std::vector<std::string>& env = {},
                         std::chrono::seconds limit = std::chrono::seconds(120));
