/*
 * Holds the grid of cells, one for each endpoint and row, and derives from it the counts, lines
 * and cell texts that reports show. EmptyMatrix gives the grid its full size, which the other
 * functions rely on as they index it without checks. SummaryLine, TotalsLine and AllOk all count
 * through TallyOf, so they agree on what passed. KindOf sorts cells by rules of its own: an
 * interrupted cell is Skipped there, but TallyOf counts it as not run unless it is a known
 * failure.
 */
#include "Matrix.h"

namespace interop {
namespace {

// Each verdict has a colour and a symbol of its own, so that the report reads in grey too.
const char kOkMark[] = "\u2713";      // check mark
const char kFailedMark[] = "\u2717";  // ballot x
const char kNotRunMark[] = "\u25CB";  // white circle

}  // namespace

// These texts are shown to the user and also serve as states: KindOf, TallyOf and CellText compare
// a cell's reason with them, so a reason worded even slightly differently is taken for another
// case.
const char kSkippedReason[] = "skipped";
const char kInterruptedReason[] = "interrupted";
const char kNotListedReason[] = "not listed";

std::string PlaceName(const Matrix& matrix, const Place& place) {
    const Row& row = Rows()[place.row];
    return matrix.endpoints[place.endpoint].name + " " + Clients()[row.client].service + " " + row.operation;
}

CaseKind KindOf(const Cell& cell) {
    // Asked before the verdict, so a known failure is Skipped even when its server was
    // unreachable, while one that passes goes on to Passed.
    if (cell.expected && cell.verdict != Verdict::Ok) return CaseKind::Skipped;
    switch (cell.verdict) {
        case Verdict::Ok:
            return CaseKind::Passed;
        case Verdict::Failed:
            // Only the reason's text separates a wrong answer from a server that gave none, as
            // both carry the verdict Failed.
            return IsUnreachable(cell.reason) ? CaseKind::Error : CaseKind::Failed;
        case Verdict::NotRun:
            break;
    }
    return cell.reason == kSkippedReason || cell.reason == kInterruptedReason ? CaseKind::Skipped : CaseKind::Error;
}

Matrix EmptyMatrix(const std::vector<Endpoint>& endpoints, const std::string& date, const std::string& version) {
    // The values follow the order of Matrix's fields: the empty ones are cells, baseline,
    // regressions and fixes. A field added between them must be added here too.
    Matrix matrix{date, version, endpoints, {}, "", {}, {}};
    // Services that are not listed get cells as well, so that a row index means the same operation
    // for every endpoint.
    matrix.cells.assign(endpoints.size(), std::vector<Cell>(Rows().size()));
    for (size_t e = 0; e < endpoints.size(); ++e)
        for (size_t row = 0; row < Rows().size(); ++row)
            matrix.cells[e][row].reason = endpoints[e].runs[Rows()[row].client] ? kInterruptedReason : kNotListedReason;
    return matrix;
}

// Each listed cell lands in exactly one of passed, expected, skipped, failed and notRun, which
// therefore add up to `listed`. `fixed` is a part of `passed` and must not be added again.
Tally TallyOf(const Matrix& matrix, size_t endpoint) {
    Tally tally;
    for (size_t row = 0; row < Rows().size(); ++row) {
        if (!matrix.endpoints[endpoint].runs[Rows()[row].client]) continue;
        const Cell& cell = matrix.cells[endpoint][row];
        ++tally.listed;
        if (cell.verdict == Verdict::Ok) {
            ++tally.passed;
            if (cell.expected) ++tally.fixed;
        } else if (cell.expected) {
            ++tally.expected;
        } else if (cell.reason == kSkippedReason) {
            ++tally.skipped;
        } else if (cell.verdict == Verdict::Failed) {
            ++tally.failed;
        } else {
            ++tally.notRun;
        }
    }
    return tally;
}

// The fields are summed one by one, so a new field of Tally stays 0 in the totals until it gets a
// line here.
Tally TallyOf(const Matrix& matrix) {
    Tally all;
    for (size_t e = 0; e < matrix.endpoints.size(); ++e) {
        const Tally one = TallyOf(matrix, e);
        all.listed += one.listed;
        all.passed += one.passed;
        all.failed += one.failed;
        all.notRun += one.notRun;
        all.expected += one.expected;
        all.fixed += one.fixed;
        all.skipped += one.skipped;
    }
    return all;
}

std::string SummaryLine(const Matrix& matrix, size_t endpoint) {
    const Tally tally = TallyOf(matrix, endpoint);
    // Skipped calls leave the total: 12 listed, 2 skipped, 9 passed and 1 failed read "9 of 10 ok,
    // 1 failed, 2 skipped".
    std::string line = matrix.endpoints[endpoint].name + ": " + std::to_string(tally.passed) + " of " +
                       std::to_string(tally.listed - tally.skipped) + " ok";
    if (tally.failed) line += ", " + std::to_string(tally.failed) + " failed";
    if (tally.expected) line += ", " + std::to_string(tally.expected) + " failed as expected";
    if (tally.notRun) line += ", " + std::to_string(tally.notRun) + " not run";
    if (tally.skipped) line += ", " + std::to_string(tally.skipped) + " skipped";
    return line;
}

std::string TotalsLine(const Matrix& matrix) {
    const Tally tally = TallyOf(matrix);
    // With 9 passed, 1 failed and 2 not run this reads "9 passed, 3 failed", where SummaryLine
    // keeps the last two apart.
    std::string line = std::to_string(tally.passed) + " passed, " + std::to_string(tally.failed + tally.notRun) + " failed";
    if (tally.expected) line += ", " + std::to_string(tally.expected) + " failed as expected";
    if (tally.skipped) line += ", " + std::to_string(tally.skipped) + " skipped";
    return line;
}

std::string CellText(const Cell& cell) {
    switch (cell.verdict) {
        case Verdict::Ok:
            return std::string(kOkMark) + (cell.expected ? " ok, though listed as a known failure" : " ok");
        case Verdict::Failed:
            return std::string(kFailedMark) + (cell.expected ? " failed as expected: " : " failed: ") + cell.reason;
        case Verdict::NotRun:
            break;
    }
    if (cell.reason == kNotListedReason) return "";
    return std::string(kNotRunMark) + (cell.expected ? " not run, a known failure: " : " not run: ") + cell.reason;
}

std::string SharedReason(const Matrix& matrix, size_t endpoint) {
    const std::vector<Cell>& cells = matrix.cells[endpoint];
    const Cell* first = nullptr;
    for (size_t row = 0; row < cells.size(); ++row) {
        // One service that is not listed is enough to give up, since its cells have no text to
        // share.
        if (!matrix.endpoints[endpoint].runs[Rows()[row].client]) return "";
        if (cells[row].verdict == Verdict::Ok || cells[row].reason.empty()) return "";
        if (first == nullptr) first = &cells[row];
        // Comparing each cell with the first suffices, as equality with it makes all of them equal
        // in verdict and reason.
        if (cells[row].verdict != first->verdict || cells[row].reason != first->reason) return "";
    }
    return first == nullptr ? "" : CellText(*first);
}

bool AllOk(const Matrix& matrix) {
    const Tally tally = TallyOf(matrix);
    // The last test matters when nothing is listed: every count is then 0, and without it an empty
    // run would pass.
    return tally.failed == 0 && tally.notRun == 0 && tally.passed + tally.expected > 0;
}

}  // namespace interop
