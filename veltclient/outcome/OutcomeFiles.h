// The files where the tester reads how operations went, taken from the environment with
// the transport limits, once per operation.
#pragma once

#include <string>

namespace velt {

struct OutcomeFiles {
    std::string traceFile;   // VELT_TRACE, empty for no trace
    std::string reportFile;  // VELT_REPORT, empty for no report

    static OutcomeFiles FromEnvironment();
};

}  // namespace velt
