// The files where the tester reads how operations went, taken from the environment with
// the transport limits, once per operation.
#pragma once

#include <string>

namespace velt {

struct OutcomeFiles {
    std::string traceFile;   // VELT_TRACE, empty for no trace
    std::string reportFile;  // VELT_REPORT, empty for no report
    // Why a file named cannot be opened for appending, naming its setting, the path and the
    // system's reason (the first such one); empty when both can. That file is left empty
    // above, so that the outcome goes to the other one alone.
    std::string problem;

    // Opens (creating) each file named, to find out whether it can be written.
    static OutcomeFiles FromEnvironment();
};

// `VELT_TRACE cannot be <doing>: "<path>": <the system's reason for error>`.
std::string OutcomeFileProblem(const char* setting, const std::string& path, const char* doing, int error);

}  // namespace velt
