// How a client's run becomes cells: the runtime's report lines checked against the
// client's own console lines, the trace cut into each call's exchange, and every echo
// judged by its values.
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
    std::string sent, got;  // for a wrong echo: the first two values that differ, as the reason shows them
    std::string wire;       // the exchange itself, cut to kWireShownBytes, for junit.xml
    bool expected = false;  // listed as a known failure
};

// How much of a call's exchange junit.xml shows.
constexpr size_t kWireShownBytes = 16 * 1024;

// A call as the client printed it: "invoking <name>..." and its verdict lines. The calls
// are those of `operations`, in their order.
struct PrintedCall {
    std::string operation;
    bool successful = false;  // at least one verdict line, and none "failed"
};
std::vector<PrintedCall> ParseOutput(const std::string& out, const std::vector<std::string>& operations);

// The cells of the client's operations, each checked against the client's own lines;
// `linesOf[i]` are the indices of the report lines of operation i. `pieces` (of
// SplitTrace) hold each call's exchange, whose echo is judged by its values.
std::vector<Cell> JudgeCells(const ClientInfo& client, const std::vector<ReportedOperation>& reported,
                             const std::vector<PrintedCall>& printed, std::vector<std::vector<size_t>>& linesOf,
                             const std::vector<std::string>& pieces = {});

// The trace cut into each call's piece: piece i holds the exchange of report line i and ends
// with its verdict line. Requests and replies are passed over by their HTTP framing, so that
// what a server writes cannot pass for the trace's own lines.
std::vector<std::string> SplitTrace(const std::string& trace, const std::vector<ReportedOperation>& reported);

}  // namespace interop
