// The runtime's report of a client run (its VELT_REPORT file): one JSON object a line.
#pragma once

#include <string>
#include <vector>

namespace interop {

// What the runtime reported of one operation.
struct ReportedOperation {
    std::string operation;
    std::string soapAction;
    bool ok = false;
    std::string reason;
    long long milliseconds = 0;
    long long replyBytes = 0;  // the reply's body as read, chunks joined; 0 when none was read whole
};

// The lines that are report objects, in order; others (a line still being written among
// them) are skipped.
std::vector<ReportedOperation> ParseOutcomeLines(const std::string& text);

// True for a reason the runtime gives when the server did not answer in time.
bool IsTimeout(const std::string& reason);

// True for a reason the runtime gives when the server could not be reached or did not
// answer in time: no answer to judge, as apart from a wrong one.
bool IsUnreachable(const std::string& reason);

}  // namespace interop
