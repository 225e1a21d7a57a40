// The matrix of one velt-interop run: operations by endpoints, as Markdown and as one
// self-contained HTML file.
#pragma once

#include <string>
#include <vector>

#include "Endpoints.h"
#include "Runs.h"

namespace interop {

struct Matrix {
    std::string date;     // when the run began, UTC
    std::string version;  // of velt-interop
    std::vector<Endpoint> endpoints;
    // cells[endpoint][row], rows being every client's operations in the order of Clients().
    std::vector<std::vector<Cell>> cells;
};

// "echocore echoString", ... in the order of the rows.
std::vector<std::string> RowNames();

// "<name>: N of 22 ok", with the failed and not run counts when there are any.
std::string SummaryLine(const Matrix& matrix, size_t endpoint);

// A cell's text without its link, the same in both reports: "✓ ok", "✗ failed: <reason>",
// "○ not run: <why>".
std::string CellText(const Cell& cell);

// The cell text every call of a server shares when it is down for one reason (all three
// services listed); else empty.
std::string SharedReason(const Matrix& matrix, size_t endpoint);

// "echocore" and so on for each row, in the order of the rows.
std::vector<size_t> RowClients();

// `text` for HTML or XML text and attribute values.
std::string MarkupEscaped(const std::string& text);

std::string MarkdownReport(const Matrix& matrix);
std::string HtmlReport(const Matrix& matrix);

}  // namespace interop
