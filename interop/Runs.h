// One client run against one endpoint, and what it tells: a cell per operation.
#pragma once

#include <string>
#include <vector>

#include "Endpoints.h"

namespace interop {

enum class Verdict { NotRun, Ok, Failed };

struct Cell {
    Verdict verdict = Verdict::NotRun;
    std::string reason;    // for a failed cell
    std::string exchange;  // the call's request and reply, relative to the report folder; may be empty
};

struct RunResult {
    bool completed = false;   // the client ended by itself
    std::string problem;      // why it did not
    std::vector<Cell> cells;  // by the client's operations
    double seconds = 0;
};

// Runs `client` (the program at `program`) against `endpoint`, with its trace, report and
// output kept in `folder` (relative to the report folder `root`), and the calls' exchanges
// extracted there. A run that makes no progress for `stallSeconds` is ended.
RunResult RunClient(const ClientInfo& client, const std::string& program, const Endpoint& endpoint,
                    const std::string& root, const std::string& folder, double stallSeconds);

// What the runtime reported of one operation (one line of its VELT_REPORT file).
struct ReportedOperation {
    std::string operation;
    std::string soapAction;
    bool ok = false;
    std::string reason;
};

// The lines that are report objects, in order; others are skipped.
std::vector<ReportedOperation> ParseReport(const std::string& text);

// A call as the client printed it: "invoking <name>..." and its verdict lines.
struct PrintedCall {
    std::string operation;
    bool successful = false;  // at least one verdict line, and none "failed"
};
std::vector<PrintedCall> ParseOutput(const std::string& out);

// The cells of the client's operations, each checked against the client's own lines;
// `linesOf[i]` are the indices of the report lines of operation i.
std::vector<Cell> JudgeCells(const ClientInfo& client, const std::vector<ReportedOperation>& reported,
                             const std::vector<PrintedCall>& printed, std::vector<std::vector<size_t>>& linesOf);

// The trace cut after each verdict line: piece i holds the exchange of operation i.
std::vector<std::string> SplitTrace(const std::string& trace);

}  // namespace interop
