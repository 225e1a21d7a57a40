#include "Judging.h"

#include <algorithm>
#include <sstream>

#include "EchoCells.h"
#include "ShownText.h"
#include "WireExchange.h"

namespace interop {

const char* VerdictName(Verdict verdict) {
    switch (verdict) {
        case Verdict::Ok:
            return "ok";
        case Verdict::Failed:
            return "failed";
        case Verdict::NotRun:
            break;
    }
    return "not run";
}

std::vector<PrintedCall> ParseOutput(const std::string& out, const std::vector<std::string>& operations) {
    std::vector<PrintedCall> calls;
    std::vector<bool> sawVerdict;
    std::istringstream lines(out);
    std::string line;
    const std::string invoking = "invoking ";
    while (std::getline(lines, line)) {
        // Only the call the client makes next begins with its "invoking" line: a client
        // prints some values as they came, and those could hold such lines.
        if (calls.size() < operations.size() && line == invoking + operations[calls.size()] + "...") {
            calls.push_back({operations[calls.size()], true});
            sawVerdict.push_back(false);
        } else if (!calls.empty() && (line == "successful" || line == "failed")) {
            sawVerdict.back() = true;
            if (line == "failed") calls.back().successful = false;
        }
    }
    for (size_t i = 0; i < calls.size(); ++i)
        if (!sawVerdict[i]) calls[i].successful = false;
    return calls;
}

std::vector<Cell> JudgeCells(const ClientInfo& client, const std::vector<ReportedOperation>& reported,
                             const std::vector<PrintedCall>& printed, std::vector<std::vector<size_t>>& linesOf,
                             const std::vector<std::string>& pieces) {
    std::vector<Cell> cells(client.operations.size());
    linesOf.assign(cells.size(), {});
    size_t r = 0, p = 0;
    for (size_t i = 0; i < cells.size(); ++i) {
        const std::string& operation = client.operations[i];
        const bool wasPrinted = p < printed.size() && printed[p].operation == operation;
        const bool successful = wasPrinted && printed[p].successful;
        if (wasPrinted) ++p;
        // A call may be more than one operation (echoStringArray is two); one that failed
        // before it was named is taken for this call.
        std::vector<size_t>& lines = linesOf[i];
        while (r < reported.size() && (reported[r].operation == operation || reported[r].operation.empty())) {
            lines.push_back(r);
            if (reported[r++].operation.empty()) break;
        }
        Cell& cell = cells[i];
        for (size_t line : lines) cell.milliseconds += reported[line].milliseconds;
        if (!wasPrinted && lines.empty()) continue;
        cell.verdict = Verdict::Failed;
        const auto failed = std::find_if(lines.begin(), lines.end(), [&](size_t line) { return !reported[line].ok; });
        if (lines.empty()) {
            cell.reason = "the runtime reported nothing of this call";
        } else if (failed != lines.end()) {
            cell.reason = reported[*failed].reason.empty() ? "no reason given" : ShownText(reported[*failed].reason);
            if (successful) cell.reason += " (yet the client printed successful)";
        } else if (!wasPrinted) {
            cell.reason = "the client printed nothing of this call";
        } else {
            std::vector<std::string> calls;
            for (size_t line : lines)
                if (line < pieces.size()) calls.push_back(pieces[line]);
            JudgeEchoCell(client.service, operation, calls, successful, cell);
        }
    }
    return cells;
}

namespace {

// Where the message after `line` ends, if it ends where the runtime's next line begins: a
// request by its framing, a reply by its framing or, ended by the connection's close, by
// the size the runtime read. A reply cut short has no such end.
bool MessageEnd(const std::string& trace, const TraceLine& line, const ReportedOperation& reported, size_t& end) {
    HttpMessage message;
    std::string why;
    if (!FollowMessage(trace, line.contentAt, message, why)) return false;
    if (line.kind == TraceLine::Kind::Request) {
        if (!message.framed) return false;
        end = message.end;
    } else if (message.framed) {
        if (message.body.size() != static_cast<unsigned long long>(reported.replyBytes)) return false;
        end = message.end;
    } else {
        if (reported.replyBytes <= 0 ||
            static_cast<unsigned long long>(reported.replyBytes) > trace.size() - message.bodyAt)
            return false;
        end = message.bodyAt + static_cast<size_t>(reported.replyBytes);
    }
    TraceLine next;
    return end == trace.size() || TraceLineAt(trace, end, next);
}

}  // namespace

std::vector<std::string> SplitTrace(const std::string& trace, const std::vector<ReportedOperation>& reported) {
    std::vector<std::string> pieces;
    size_t at = 0;
    for (const ReportedOperation& operation : reported) {
        const std::string verdict = "\n==== verdict " + operation.operation +
                                    (operation.ok ? ": ok" : ": failed: " + operation.reason) + "\n";
        const size_t start = at;
        for (;;) {
            if (trace.compare(at, verdict.size(), verdict) == 0) {
                at += verdict.size();
                break;
            }
            TraceLine line;
            size_t end = 0;
            if (TraceLineAt(trace, at, line)) {
                if (line.kind == TraceLine::Kind::Note) {
                    at = line.contentAt;
                    continue;
                }
                if (line.kind != TraceLine::Kind::Verdict && MessageEnd(trace, line, operation, end)) {
                    at = end;
                    continue;
                }
            }
            // A reply cut short, a verdict line that is not this call's (one a server's cut
            // reply posed as, left over), or a trace that does not agree with the report: the
            // call runs to its verdict line, found by its words; one the runtime wrote is not
            // followed by a note, which only a call's own cut reply is.
            end = trace.find(verdict, at);
            TraceLine next;
            while (end != std::string::npos && TraceLineAt(trace, end + verdict.size(), next) &&
                   next.kind == TraceLine::Kind::Note)
                end = trace.find(verdict, end + 1);
            if (end == std::string::npos) {
                if (!TraceLineAt(trace, at, line) || line.kind != TraceLine::Kind::Verdict) return pieces;
                // Not the report's words: taken for this call's all the same.
                at = line.contentAt;
                break;
            }
            at = end + verdict.size();
            break;
        }
        pieces.push_back(trace.substr(start, at - start));
    }
    return pieces;
}

}  // namespace interop
