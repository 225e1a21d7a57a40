// The matrix of one velt-interop run: a cell for each operation of each endpoint, and what
// every report says of it alike.
#pragma once

#include <string>
#include <vector>

#include "ClientTable.h"
#include "Endpoints.h"
#include "Judging.h"

namespace interop {

// A cell named by its endpoint and its row.
struct Place {
    size_t endpoint;
    size_t row;
};

struct Matrix {
    std::string date;     // when the run began, UTC
    std::string version;  // of velt-interop
    std::vector<Endpoint> endpoints;
    // cells[endpoint][row], by the index of Rows().
    std::vector<std::vector<Cell>> cells;
    // Against an earlier run's report (--baseline): what went from ok to not ok, and back.
    std::string baseline;  // its path; empty when there is none
    std::vector<Place> regressions, fixes;
};

// "reference baseDL echoString", as a known-failures file names it.
std::string PlaceName(const Matrix& matrix, const Place& place);

// The reasons of cells that were not run by the user's choice.
extern const char kSkippedReason[];      // left out by --only or --skip
extern const char kInterruptedReason[];  // the run was interrupted first
extern const char kNotListedReason[];    // the service is not in the endpoints file

// How a CI job's test view takes a cell: a wrong answer fails, no answer to judge (the
// server unreachable or silent, its WSDL unreadable, the client ended early) is an error,
// and only what the user chose not to run, or listed as a known failure, is skipped.
enum class CaseKind { Passed, Failed, Error, Skipped };
CaseKind KindOf(const Cell& cell);

// The matrix before any run: each listed service's cells "interrupted" until its run
// finishes, the others "not listed".
Matrix EmptyMatrix(const std::vector<Endpoint>& endpoints, const std::string& date, const std::string& version);

// The cells of the listed services, by what became of them.
struct Tally {
    size_t listed = 0;
    size_t passed = 0;    // fixed ones among them
    size_t failed = 0;    // a wrong answer, or none
    size_t notRun = 0;    // the server stopped answering, the run was interrupted, ...
    size_t expected = 0;  // failed, as listed
    size_t fixed = 0;     // passed, although listed as failing
    size_t skipped = 0;   // left out by --only or --skip
};
Tally TallyOf(const Matrix& matrix, size_t endpoint);
Tally TallyOf(const Matrix& matrix);

// "<name>: N of M ok" over the listed services' calls not skipped, with the failed, expected, not run and
// skipped counts when there are any.
std::string SummaryLine(const Matrix& matrix, size_t endpoint);

// The run's last line: "N passed, N failed", and ", N failed as expected", ", N skipped"
// when there are any. What was not run counts as failed.
std::string TotalsLine(const Matrix& matrix);

// A cell's text without its link, the same in both reports: "✓ ok", "✗ failed: <reason>",
// "○ not run: <why>"; nothing for a service that is not listed.
std::string CellText(const Cell& cell);

// The cell text every call of a server shares when it is down for one reason (all three
// services listed); else empty.
std::string SharedReason(const Matrix& matrix, size_t endpoint);

// Whether every call of every listed service was ok, failed as expected or was skipped,
// and at least one was run.
bool AllOk(const Matrix& matrix);

}  // namespace interop
