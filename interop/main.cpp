// velt-interop: runs the three echo clients against every endpoint of a file and writes the
// matrix of their verdicts, with each call's reason, time and exchange.
#include <curl/curl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "Baseline.h"
#include "CommandLine.h"
#include "Files.h"
#include "KnownFailures.h"
#include "Matrix.h"
#include "ReportFolder.h"
#include "Schedule.h"
#include "ShownText.h"
#include "UtcTime.h"
#include "Version.h"

namespace {

using namespace interop;

// Beyond each call's own time-out, before a client that shows no progress is taken for hung.
constexpr double kStallMarginSeconds = 10;

// Set by the signal handler and read by ExitStatus; the schedule gets a pointer to it.
std::atomic<bool> g_interrupted{false};

// Does nothing but store the flag, since little else is allowed inside a signal handler.
void OnInterrupt(int) { g_interrupted = true; }

void InstallInterruptHandlers() {
    struct sigaction action {};
    // The structure starts zeroed, so SA_RESTART is not set and a blocked system call may return
    // with EINTR instead of being resumed.
    action.sa_handler = OnInterrupt;
    sigemptyset(&action.sa_mask);
    for (int signal : {SIGINT, SIGTERM}) sigaction(signal, &action, nullptr);
}

// The text of a file named on the command line, "-" being standard input; false, told.
bool ReadInput(const std::string& path, std::string& text) {
    if (path == "-") {
        text.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
        // Reaching the end of the input does not set bad(), so an empty standard input is read
        // successfully as an empty text.
        if (!std::cin.bad()) return true;
    } else if (ReadFile(path, text)) {
        return true;
    }
    std::fprintf(stderr, "velt-interop: %s: %s\n", path == "-" ? "standard input" : ShownText(path).c_str(),
                 std::strerror(errno));
    return false;
}

// The endpoints, and the known failures among them; false, told.
bool ReadLists(const Options& options, Matrix& matrix, std::vector<Place>& known) {
    std::string text, error;
    if (!ReadInput(options.endpointsPath, text)) return false;
    if (!ParseEndpoints(text, matrix.endpoints, error)) {
        std::fprintf(stderr, "velt-interop: %s: %s\n", ShownText(options.endpointsPath).c_str(),
                     ShownText(error).c_str());
        return false;
    }
    // Rebuilds the matrix from its own endpoints, carrying over the date and version main has set.
    // It must come before the known failures, which are parsed against this matrix.
    matrix = EmptyMatrix(matrix.endpoints, matrix.date, matrix.version);
    if (options.expectedFailures.empty()) return true;
    if (!ReadInput(options.expectedFailures, text)) return false;
    if (!ParseKnownFailures(text, matrix, known, error)) {
        std::fprintf(stderr, "velt-interop: %s: %s\n", ShownText(options.expectedFailures).c_str(),
                     ShownText(error).c_str());
        return false;
    }
    return true;
}

std::string ProgramDirectory() {
    char path[4096];
    // readlink does not end the path with a null byte, so the string is built from the returned
    // length. "/usr/bin/velt-interop" becomes "/usr/bin".
    const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
    // When the link cannot be read, the clients are looked for in the current directory.
    if (length <= 0) return ".";
    std::string self(path, static_cast<size_t>(length));
    return self.substr(0, self.rfind('/'));
}

// The clients are beside velt-interop, installed and in the build tree alike.
bool FindClients(std::vector<std::string>& programs) {
    // Adds the paths in the order of Clients() and stops at the first one that cannot be executed,
    // so on false the list is incomplete.
    for (const ClientInfo& client : Clients()) {
        programs.push_back(ProgramDirectory() + "/" + client.name);
        if (::access(programs.back().c_str(), X_OK) != 0) {
            std::fprintf(stderr, "velt-interop: %s not found beside velt-interop\n", client.name.c_str());
            return false;
        }
    }
    return true;
}

bool WriteReports(const Options& options, const Matrix& matrix) {
    std::string error;
    if (!WriteReportFiles(options.reportFolder, matrix, error)) {
        std::fprintf(stderr, "velt-interop: %s\n", ShownText(error).c_str());
        return false;
    }
    // Copies the junit.xml that WriteReportFiles has just put in the report folder, so the folder
    // has to be written first.
    if (!options.junitPath.empty() && !WriteFile(options.junitPath, FileText(options.reportFolder + "/junit.xml"))) {
        std::fprintf(stderr, "velt-interop: %s: %s\n", ShownText(options.junitPath).c_str(), std::strerror(errno));
        return false;
    }
    return true;
}

// The summary of each server, what changed, and the totals last.
void TellOutcome(const Matrix& matrix, const ConsoleLooks& looks) {
    for (size_t e = 0; e < matrix.endpoints.size(); ++e) std::fprintf(stderr, "%s\n", SummaryLine(matrix, e).c_str());
    // Needs MarkExpected to have run: a cell that is both expected to fail and Ok is a known
    // failure that can leave the list.
    for (size_t e = 0; e < matrix.endpoints.size(); ++e)
        for (size_t row = 0; row < Rows().size(); ++row)
            if (matrix.cells[e][row].expected && matrix.cells[e][row].verdict == Verdict::Ok)
                std::fprintf(stderr, "fixed: %s passed, though listed as a known failure\n",
                             PlaceName(matrix, {e, row}).c_str());
    for (const Place& place : matrix.regressions)
        std::fprintf(stderr, "regression: %s: %s\n", PlaceName(matrix, place).c_str(),
                     CellText(matrix.cells[place.endpoint][place.row]).c_str());
    for (const Place& place : matrix.fixes)
        std::fprintf(stderr, "fixed since the baseline: %s\n", PlaceName(matrix, place).c_str());
    std::fprintf(stderr, "%s\n", Coloured(TotalsLine(matrix), !AllOk(matrix), looks).c_str());
}

// An interruption outranks the verdicts. With a baseline only regressions count: three failures
// with no regression among them still give kAllOk, while without a baseline any result short of
// AllOk gives kSomeFailed.
int ExitStatus(const Matrix& matrix) {
    if (g_interrupted) return kInterrupted;
    if (!matrix.baseline.empty()) return matrix.regressions.empty() ? kAllOk : kSomeFailed;
    return AllOk(matrix) ? kAllOk : kSomeFailed;
}

}  // namespace

// Lists, baseline, clients and report folder are all dealt with before the first call goes out, so
// a bad setup ends the run early: unusable input gives kUnusableInput, a missing client or folder
// kNotCarriedOut.
int main(int argc, char** argv) {
    // Before any thread: the workers read WSDLs with libcurl.
    curl_global_init(CURL_GLOBAL_DEFAULT);
    Options options;
    // A status of zero or more ends the program at once; a negative one means carry on.
    if (const int status = ParseCommandLine(argc, argv, options); status >= 0) return status;
    Matrix matrix;
    // Set before ReadLists, which hands both on to the matrix it rebuilds.
    matrix.date = velt::UtcNow();
    matrix.version = VELT_VERSION;
    std::vector<Place> known;
    if (!ReadLists(options, matrix, known)) return kUnusableInput;
    Baseline baseline;
    std::string error;
    if (!options.baseline.empty() && !ReadBaseline(options.baseline, baseline, error)) {
        std::fprintf(stderr, "velt-interop: %s\n", ShownText(error).c_str());
        return kUnusableInput;
    }
    Schedule schedule;
    if (!FindClients(schedule.programs)) return kNotCarriedOut;
    if (!PrepareReportFolder(options.reportFolder, matrix.endpoints, error)) {
        std::fprintf(stderr, "velt-interop: %s\n", ShownText(error).c_str());
        return kNotCarriedOut;
    }

    // Until here a signal ends the program in the usual way. From here on it only sets the flag,
    // so main still goes on to write the reports and tell the outcome.
    InstallInterruptHandlers();
    schedule.reportFolder = options.reportFolder;
    schedule.jobs = options.jobs;
    schedule.run.timeoutSeconds = options.timeoutSeconds;
    // With a time-out of 30 seconds, a client counts as hung after 40 without progress, so its own
    // time-out can strike first.
    schedule.run.stallSeconds = options.timeoutSeconds + kStallMarginSeconds;
    schedule.run.interrupted = &g_interrupted;
    schedule.looks = ConsoleLooks::For(options.quiet, options.noColor);
    schedule.only = options.only;
    schedule.skip = options.skip;
    RunEndpoints(matrix, schedule);
    // Expected failures and the baseline are applied once the verdicts are in, and before the
    // reports and the summary that use them.
    MarkExpected(matrix, known);
    if (!options.baseline.empty()) CompareWithBaseline(baseline, matrix);

    // Failing to write the reports decides the exit status whatever the verdicts, even after an
    // interruption, and skips the summary.
    if (!WriteReports(options, matrix)) return kNotCarriedOut;
    TellOutcome(matrix, schedule.looks);
    return ExitStatus(matrix);
}
