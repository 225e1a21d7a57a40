/*
 * Turns one run of a client program into a cell per operation. RunClient clears what an earlier
 * run left in the folder, starts the child through RunWatched with an environment that names the
 * trace and report paths, and follows the growing report through a callback. Once the child has
 * ended, report, trace and captured output are read together and judged, and each operation with
 * an exchange gets a file of its own. The trace can be matched to operations only through the
 * report, so the two have to come from the same run.
 */
#include "Runs.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <sstream>

#include "EchoCells.h"
#include "Files.h"
#include "WatchedProgram.h"

extern char** environ;

namespace interop {
namespace {

// Stream formatting leaves out trailing zeros: 10.0 becomes "10" and 2.5 stays "2.5", where
// std::to_string would give "10.000000".
std::string Number(double value) {
    std::ostringstream text;
    text << value;
    return text.str();
}

// The environment of velt-interop with the run's own trace, report and time-out.
std::vector<std::string> RunEnvironment(const std::string& trace, const std::string& report, double timeoutSeconds) {
    std::vector<std::string> env;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        // Inherited entries of these names are dropped, since with two entries of one name it
        // would depend on the child's lookup which one counts. The compared lengths include the
        // "=", so a variable whose name merely begins the same way is kept.
        if (std::strncmp(*entry, "VELT_TRACE=", 11) == 0 || std::strncmp(*entry, "VELT_REPORT=", 12) == 0 ||
            std::strncmp(*entry, "VELT_TIMEOUT=", 13) == 0)
            continue;
        env.emplace_back(*entry);
    }
    env.push_back("VELT_TRACE=" + trace);
    env.push_back("VELT_REPORT=" + report);
    env.push_back("VELT_TIMEOUT=" + Number(timeoutSeconds));
    return env;
}

// Calls reported so far: a call of two operations (echoStringArray) counts once.
size_t CallsDone(const std::vector<ReportedOperation>& reported) {
    size_t calls = 0;
    // Only neighbouring lines of the same name merge, and a line without a name counts by itself.
    // The names A, A, "", "", B make 4 calls: one for both A lines, one for each empty name and
    // one for B.
    for (size_t i = 0; i < reported.size(); ++i)
        if (i == 0 || reported[i].operation != reported[i - 1].operation || reported[i].operation.empty()) ++calls;
    return calls;
}

std::string WhyNotRun(Ending ending, double stallSeconds) {
    switch (ending) {
        case Ending::Stopped:
            return kStoppedAnswering;
        case Ending::Interrupted:
            return "interrupted";
        case Ending::Stalled:
            return "the client was ended after " + Number(stallSeconds) + " s without progress";
        case Ending::Signalled:
            return "the client ended by a signal";
        case Ending::Exited:
            // A client that ended by itself can still have left operations without a result; they
            // get the general reason below.
            break;
    }
    return "the client ended before this call";
}

// The exchange cut to kWireShownBytes, between two characters.
std::string WireShown(const std::string& exchange) {
    if (exchange.size() <= kWireShownBytes) return exchange;
    // The byte at `cut` is the first one left out. While it is a UTF-8 continuation byte
    // (10xxxxxx) the cut moves back, so a character that would be split is left out whole: a limit
    // on the third byte of a character moves back by two.
    size_t cut = kWireShownBytes;
    while (cut > 0 && (static_cast<unsigned char>(exchange[cut]) & 0xC0) == 0x80) --cut;
    return exchange.substr(0, cut) + "\n...[cut: " + std::to_string(exchange.size()) + " bytes in all]\n";
}

}  // namespace

const char kStoppedAnswering[] = "the server stopped answering";

RunResult RunClient(const ClientInfo& client, const std::string& program, const Target& target,
                    const std::string& root, const std::string& folder, const RunSettings& settings) {
    RunResult result;
    // Sized before the start, so that a program that can't be started still has a cell per
    // operation to carry the reason.
    result.cells.resize(client.operations.size());
    const std::string dir = root + "/" + folder;
    const std::string trace = dir + "/trace.txt";
    const std::string report = dir + "/report.jsonl";
    // Nothing of an earlier run into the same folder may pass for this one's.
    ::unlink(trace.c_str());
    ::unlink(report.c_str());
    // An operation without an exchange writes no file below, so its old one would stay beside the
    // new results.
    for (const std::string& operation : client.operations) ::unlink((dir + "/" + operation + ".txt").c_str());

    Watch watch;
    watch.reportPath = report;
    watch.stallSeconds = settings.stallSeconds;
    watch.interrupted = settings.interrupted;
    // Gets the whole report each time, not just the new lines, so both counts are taken afresh and
    // no state is kept between calls. With the limit at 2, one time-out lets the run go on and the
    // second returns false, which ends the child as Ending::Stopped.
    watch.onReport = [&](const std::string& text) {
        const std::vector<ReportedOperation> reported = ParseOutcomeLines(text);
        if (settings.onProgress) settings.onProgress(CallsDone(reported));
        return static_cast<size_t>(std::count_if(reported.begin(), reported.end(), [](const ReportedOperation& op) {
                   return IsTimeout(op.reason);
               })) < kTimeoutsBeforeGivingUp;
    };
    const auto started = std::chrono::steady_clock::now();
    const ChildResult child = RunWatched(program, {program, target.host, target.port},
                                         RunEnvironment(trace, report, settings.timeoutSeconds), watch);
    result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    if (!child.started) {
        result.problem = "could not start " + program + ": " + std::strerror(child.startError);
        for (Cell& cell : result.cells) cell.reason = result.problem;
        return result;
    }
    WriteFile(dir + "/output.txt", child.out + child.err);
    // Any exit by itself counts as completed, whatever the exit code.
    result.completed = child.ending == Ending::Exited;
    result.stoppedAnswering = child.ending == Ending::Stopped;
    if (!result.completed) result.problem = WhyNotRun(child.ending, settings.stallSeconds);

    // Read again after the end, because the child may have added lines after the last callback.
    const std::vector<ReportedOperation> reported = ParseOutcomeLines(FileText(report));
    // The trace has one verdict line per report line, in the same order.
    const std::vector<std::string> pieces = SplitTrace(FileText(trace), reported);
    std::vector<std::vector<size_t>> linesOf;
    result.cells = JudgeCells(client, reported, ParseOutput(child.out, client.operations), linesOf, pieces);
    for (size_t i = 0; i < result.cells.size(); ++i) {
        Cell& cell = result.cells[i];
        if (cell.verdict == Verdict::NotRun) cell.reason = WhyNotRun(child.ending, settings.stallSeconds);
        std::string exchange;
        // An operation can have several report lines; their trace pieces are joined in order. The
        // bound check covers a line that has no piece in the trace.
        for (size_t line : linesOf[i])
            if (line < pieces.size()) exchange += pieces[line];
        if (exchange.empty()) continue;
        const std::string name = client.operations[i] + ".txt";
        // The cell names the file only when it was written, as a path relative to the report root.
        // The file gets the exchange in full, while the cell itself carries the shortened one.
        if (WriteFile(dir + "/" + name, WithCellVerdict(exchange, client.operations[i], cell)))
            cell.exchange = folder + "/" + name;
        cell.wire = WireShown(exchange);
    }
    return result;
}

}  // namespace interop
