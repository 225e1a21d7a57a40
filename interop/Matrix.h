// The matrix of one velt-interop run: a cell for each operation of each endpoint, and what
// every report says of it alike.
#pragma once

#include <string>
#include <vector>

#include "ClientTable.h"
#include "Endpoints.h"
#include "Judging.h"

namespace interop {

struct Matrix {
    std::string date;     // when the run began, UTC
    std::string version;  // of velt-interop
    std::vector<Endpoint> endpoints;
    // cells[endpoint][row], by the index of Rows().
    std::vector<std::vector<Cell>> cells;
};

// The matrix before any run: each listed service's cells "interrupted" until its run
// finishes, the others "not listed".
Matrix EmptyMatrix(const std::vector<Endpoint>& endpoints, const std::string& date, const std::string& version);

// "<name>: N of 22 ok", with the failed and not run counts when there are any.
std::string SummaryLine(const Matrix& matrix, size_t endpoint);

// A cell's text without its link, the same in both reports: "✓ ok", "✗ failed: <reason>",
// "○ not run: <why>".
std::string CellText(const Cell& cell);

// The cell text every call of a server shares when it is down for one reason (all three
// services listed); else empty.
std::string SharedReason(const Matrix& matrix, size_t endpoint);

// Whether every call of every listed service was ok.
bool AllOk(const Matrix& matrix);

}  // namespace interop
