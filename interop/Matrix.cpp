#include "Matrix.h"

namespace interop {
namespace {

// Each verdict has a colour and a symbol of its own, so that the report reads in grey too.
const char kOkMark[] = "\u2713";      // check mark
const char kFailedMark[] = "\u2717";  // ballot x
const char kNotRunMark[] = "\u25CB";  // white circle

}  // namespace

Matrix EmptyMatrix(const std::vector<Endpoint>& endpoints, const std::string& date, const std::string& version) {
    Matrix matrix{date, version, endpoints, {}};
    matrix.cells.assign(endpoints.size(), std::vector<Cell>(Rows().size()));
    for (size_t e = 0; e < endpoints.size(); ++e)
        for (size_t row = 0; row < Rows().size(); ++row)
            matrix.cells[e][row].reason = endpoints[e].runs[Rows()[row].client] ? "interrupted" : "not listed";
    return matrix;
}

std::string SummaryLine(const Matrix& matrix, size_t endpoint) {
    size_t ok = 0, failed = 0, notRun = 0;
    for (const Cell& cell : matrix.cells[endpoint]) {
        if (cell.verdict == Verdict::Ok) ++ok;
        if (cell.verdict == Verdict::Failed) ++failed;
        if (cell.verdict == Verdict::NotRun) ++notRun;
    }
    std::string line = matrix.endpoints[endpoint].name + ": " + std::to_string(ok) + " of " +
                       std::to_string(matrix.cells[endpoint].size()) + " ok";
    if (failed) line += ", " + std::to_string(failed) + " failed";
    if (notRun) line += ", " + std::to_string(notRun) + " not run";
    return line;
}

std::string CellText(const Cell& cell) {
    switch (cell.verdict) {
        case Verdict::Ok:
            return std::string(kOkMark) + " ok";
        case Verdict::Failed:
            return std::string(kFailedMark) + " failed: " + cell.reason;
        case Verdict::NotRun:
            break;
    }
    return std::string(kNotRunMark) + " not run" + (cell.reason.empty() ? "" : ": " + cell.reason);
}

std::string SharedReason(const Matrix& matrix, size_t endpoint) {
    const std::vector<Cell>& cells = matrix.cells[endpoint];
    const Cell* first = nullptr;
    for (size_t row = 0; row < cells.size(); ++row) {
        if (!matrix.endpoints[endpoint].runs[Rows()[row].client]) return "";
        if (cells[row].verdict == Verdict::Ok || cells[row].reason.empty()) return "";
        if (first == nullptr) first = &cells[row];
        if (cells[row].verdict != first->verdict || cells[row].reason != first->reason) return "";
    }
    return first == nullptr ? "" : CellText(*first);
}

bool AllOk(const Matrix& matrix) {
    for (size_t e = 0; e < matrix.endpoints.size(); ++e)
        for (size_t row = 0; row < Rows().size(); ++row)
            if (matrix.endpoints[e].runs[Rows()[row].client] && matrix.cells[e][row].verdict != Verdict::Ok)
                return false;
    return true;
}

}  // namespace interop
