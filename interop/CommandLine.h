// velt-interop's command line.
#pragma once

#include <string>
#include <vector>

namespace interop {

// The exit statuses.
constexpr int kAllOk = 0;
constexpr int kSomeFailed = 1;
constexpr int kUnusableInput = 2;
constexpr int kNotCarriedOut = 3;
constexpr int kInterrupted = 130;

struct Options {
    std::string endpointsPath;  // "-" for standard input
    std::string reportFolder = "velt-interop-report";
    std::string junitPath;           // a copy of junit.xml, besides the folder's own
    std::string expectedFailures;    // the known-failures file
    std::string baseline;            // an earlier run's report.json
    std::vector<std::string> only;   // operations run alone, all when empty
    std::vector<std::string> skip;   // operations not run
    unsigned jobs = 1;               // servers tested at the same time; the number of cores by default
    double timeoutSeconds = 10;
    bool quiet = false;    // no live progress
    bool noColor = false;  // no colour, as NO_COLOR asks too
};

// -1 when the command line is usable, else the exit status (the help and version asked
// for, or a refusal told on standard error).
int ParseCommandLine(int argc, char** argv, Options& options);

// Tells `message` on standard error as velt-interop's own and gives kUnusableInput.
int Refuse(const std::string& message);

}  // namespace interop
