// The matrix for machines: JUnit XML for a CI job's test view, JSON for scripts.
#pragma once

#include <string>

#include "Report.h"

namespace interop {

// One testsuite per server and service, one testcase per operation.
std::string JunitReport(const Matrix& matrix);

// The servers with their URLs and summary, and every cell.
std::string JsonReport(const Matrix& matrix);

}  // namespace interop
