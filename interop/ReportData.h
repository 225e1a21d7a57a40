// The report for machines: the matrix as JUnit XML (junit.xml) for a CI job's test view and
// as JSON (report.json) for scripts.
#pragma once

#include <string>

#include "Matrix.h"

namespace interop {

// One testsuite per server and service, one testcase per operation.
std::string JunitReport(const Matrix& matrix);

// The servers with their URLs and summary, and every cell.
std::string JsonReport(const Matrix& matrix);

}  // namespace interop
