// How one operation ended, told to the tester: a verdict line in the trace (VELT_TRACE) and
// a JSON line in the report file (VELT_REPORT). Neither ever reaches stdout or stderr.
#pragma once

#include <cstddef>
#include <string>

namespace velt {

struct OperationOutcome {
    std::string operation;
    std::string soapAction;
    std::string endpoint;
    bool ok = false;
    std::string reason;  // empty when ok
    long long milliseconds = 0;
    size_t requestBytes = 0;
    size_t replyBytes = 0;
};

// "==== verdict <operation>: ok" or "... failed: <reason>", appended to the trace file
// `tracePath` (VELT_TRACE); nothing when it is empty. 0, or the errno of a failed write.
int TraceVerdict(const OperationOutcome& outcome, const std::string& tracePath);

// The outcome as one JSON object on one line.
std::string ReportLine(const OperationOutcome& outcome);

// Appends ReportLine(outcome) to the report file `reportPath` (VELT_REPORT), whole or not
// at all; nothing when it is empty. 0, or the errno of the failure.
int AppendReport(const OperationOutcome& outcome, const std::string& reportPath);

// Appends `line` to `path` with one write(2) on a file opened with O_APPEND, so that
// lines of concurrent writers never interleave; a write that falls short is taken back.
// 0 when the line is in the file, else the errno of why not.
int AppendWholeLine(const std::string& path, const std::string& line);

}  // namespace velt
