// How a client's run becomes cells: the runtime's report lines checked against the
// client's own console lines, and the trace cut into each call's exchange.
#pragma once

#include <string>
#include <vector>

#include "Endpoints.h"
#include "OutcomeLines.h"

namespace interop {

enum class Verdict { NotRun, Ok, Failed };

// "ok", "failed", "not run".
const char* VerdictName(Verdict verdict);

struct Cell {
    Verdict verdict = Verdict::NotRun;
    std::string reason;    // why it failed or was not run
    std::string exchange;  // the call's request and reply, relative to the report folder; may be empty
    long long milliseconds = 0;
    std::string sent, got;  // for an echo the client judged wrong: the values on the wire, cut short
    std::string wire;       // the exchange itself, cut to kWireShownBytes, for junit.xml
    bool expected = false;  // listed as a known failure
};

// How much of a call's exchange junit.xml shows.
constexpr size_t kWireShownBytes = 16 * 1024;

// A call as the client printed it: "invoking <name>..." and its verdict lines.
struct PrintedCall {
    std::string operation;
    bool successful = false;  // at least one verdict line, and none "failed"
};
std::vector<PrintedCall> ParseOutput(const std::string& out);

// The cells of the client's operations, each checked against the client's own lines;
// `linesOf[i]` are the indices of the report lines of operation i. `pieces` (of
// SplitTrace) give an echo judged wrong its values.
std::vector<Cell> JudgeCells(const ClientInfo& client, const std::vector<ReportedOperation>& reported,
                             const std::vector<PrintedCall>& printed, std::vector<std::vector<size_t>>& linesOf,
                             const std::vector<std::string>& pieces = {});

// The trace cut after each verdict line: piece i holds the exchange of report line i.
std::vector<std::string> SplitTrace(const std::string& trace);

// The text of the request's and the reply's SOAP bodies in one call's exchange, tags left
// out and blanks joined, each cut to `limit` characters.
void EchoedValues(const std::string& exchange, std::string& sent, std::string& got, size_t limit = 80);

}  // namespace interop
