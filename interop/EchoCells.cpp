/*
 * Settles a cell from two sources, the judgement on each traced call and what the client itself
 * printed, and writes the result into the trace text. The first call whose echo is not equal
 * decides the cell; the client's own word counts for the verdict only when all echoes are right.
 * WithCellVerdict then needs the cell already judged, since it copies the verdict and reason into
 * the exchange.
 */
#include "EchoCells.h"

#include <chrono>

#include "EchoJudge.h"

namespace interop {
namespace {

// What judging one call may take, however large or odd its reply.
constexpr std::chrono::seconds kJudgingTime{10};

const char kClientSaidSuccessful[] = " (the client printed \"successful\"; the echo differs)";
const char kClientSaidFailed[] = " (the client printed \"failed\")";

}  // namespace

void JudgeEchoCell(const std::string& service, const std::string& operation, const std::vector<std::string>& calls,
                   bool clientSuccessful, Cell& cell) {
    // One deadline for all calls of the cell, so a second call gets what the first left of the ten
    // seconds.
    const auto deadline = std::chrono::steady_clock::now() + kJudgingTime;
    for (size_t i = 0; i < calls.size(); ++i) {
        const EchoJudgement judgement = JudgeEcho(service, operation, calls[i], deadline);
        if (judgement.outcome == EchoJudgement::Outcome::Equal) continue;
        const std::string call =
            calls.size() > 1 ? "call " + std::to_string(i + 1) + " of " + std::to_string(calls.size()) + ": " : "";
        cell.verdict = Verdict::Failed;
        if (judgement.outcome == EchoJudgement::Outcome::Unreadable) {
            cell.reason =
                "the echo cannot be judged: " + call + judgement.words + (clientSuccessful ? "" : kClientSaidFailed);
        } else {
            cell.reason = call + judgement.words + (clientSuccessful ? kClientSaidSuccessful : kClientSaidFailed);
            // Kept for a differing echo only; an unreadable one leaves both fields as they were.
            cell.sent = judgement.sent;
            cell.got = judgement.got;
        }
        return;
    }
    // Without calls the loop above found no fault either, so this must be asked before the
    // client's word could make the cell ok.
    if (calls.empty()) {
        cell.verdict = Verdict::Failed;
        cell.reason = "the echo cannot be judged: the trace holds no exchange of this call";
    } else if (clientSuccessful) {
        cell.verdict = Verdict::Ok;
    } else {
        cell.verdict = Verdict::Failed;
        cell.reason = "the echo is right, yet the client printed \"failed\"";
    }
}

std::string WithCellVerdict(const std::string& exchange, const std::string& operation, const Cell& cell) {
    if (cell.verdict == Verdict::NotRun) return exchange;
    const std::string mark = "\n==== verdict ";
    // The last mark is the closing line; the same words earlier in the exchange are left alone.
    const size_t at = exchange.rfind(mark);
    if (at == std::string::npos) return exchange;
    // The mark itself begins with a line feed, so the search starts behind it. Whatever follows
    // the old verdict line is kept, line feed included.
    const size_t end = exchange.find('\n', at + mark.size());
    const std::string line = mark + operation + (cell.verdict == Verdict::Ok ? ": ok" : ": failed: " + cell.reason);
    return exchange.substr(0, at) + line + (end == std::string::npos ? "" : exchange.substr(end));
}

}  // namespace interop
