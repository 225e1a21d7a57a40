/*
 * Spreads the endpoints over a few threads and puts the cells of each client's run into the
 * matrix. A worker takes the next endpoint from a shared atomic counter and goes through its
 * clients one by one, so no two clients call the same endpoint entry at once. Whether the server
 * has stopped answering is remembered per endpoint and handed from one client to the next; once
 * set, the later clients are given a reason instead of being started. The console is shared by all
 * workers.
 */
#include "Schedule.h"

#include <algorithm>
#include <atomic>
#include <thread>

#include "Console.h"
#include "ShownText.h"
#include "Wsdl.h"

namespace interop {
namespace {

// Skipped cells are recognised by their reason and left out of the total: of 11 cells with 2
// skipped and 7 ok, the line says "7 of 9 ok". Only a Failed verdict is quoted as the first
// failure; an operation that was not run is not one.
std::string RunLine(const std::string& key, const ClientInfo& client, const RunResult& run) {
    size_t ok = 0, chosen = 0;
    for (const Cell& cell : run.cells) {
        ok += cell.verdict == Verdict::Ok;
        chosen += cell.reason != kSkippedReason;
    }
    std::string line = key + ": " + std::to_string(ok) + " of " + std::to_string(chosen) + " ok (" +
                       std::to_string(static_cast<long long>(run.seconds * 1000)) + " ms)";
    for (size_t i = 0; i < run.cells.size(); ++i) {
        if (run.cells[i].verdict != Verdict::Failed) continue;
        line += ", first failure " + client.operations[i] + ": " + run.cells[i].reason;
        break;
    }
    if (!run.completed) line += ", " + run.problem;
    return line;
}

// `why` may quote a server's words (a WSDL's address, its reply's status).
RunResult NotRun(const ClientInfo& client, const std::string& why) {
    // `completed` stays false, so RunLine adds the problem to the line it prints.
    RunResult run;
    run.problem = ShownText(why);
    run.cells.resize(client.operations.size());
    for (Cell& cell : run.cells) cell.reason = run.problem;
    return run;
}

// An empty `only` admits every operation, and `skip` wins over `only`: with only = {a, b} and skip
// = {b}, just a is chosen.
bool Chosen(const Schedule& schedule, const std::string& operation) {
    auto named = [&](const std::vector<std::string>& list) {
        return std::find(list.begin(), list.end(), operation) != list.end();
    };
    return (schedule.only.empty() || named(schedule.only)) && !named(schedule.skip);
}

bool AnyChosen(const Schedule& schedule, const ClientInfo& client) {
    return std::any_of(client.operations.begin(), client.operations.end(),
                       [&](const std::string& operation) { return Chosen(schedule, operation); });
}

bool Interrupted(const RunSettings& settings) { return settings.interrupted != nullptr && *settings.interrupted; }

// One client's run against one server, told on the console. A server that stopped
// answering one client, or did not send its WSDL in time, is not waited for again.
RunResult RunService(Console& console, Endpoint& endpoint, size_t c, const Schedule& schedule,
                     bool& stoppedAnswering) {
    // The index c is shared by Clients(), the endpoint's targets and runs, and the schedule's
    // programs, so all of them must keep the same order.
    const ClientInfo& client = Clients()[c];
    Target& target = endpoint.targets[c];
    const std::string key = endpoint.name + " " + client.name;
    RunResult run;
    std::string why;
    if (stoppedAnswering) {
        run = NotRun(client, kStoppedAnswering);
    } else if (target.wsdl && !ResolveWsdl(target, client, schedule.run.timeoutSeconds, why, stoppedAnswering)) {
        run = NotRun(client, why);
    } else {
        console.Started(key, client.operations.size());
        // A copy, because the schedule is read by all workers and the progress callback belongs to
        // this run's key alone.
        RunSettings own = schedule.run;
        own.onProgress = [&](size_t done) { console.Progressed(key, done); };
        // The target must be resolved by now: for a WSDL target, host and port come from
        // ResolveWsdl in the condition above. A time-out there also sets stoppedAnswering, while a
        // WSDL refused for another reason leaves it false and the next client is still tried.
        run = RunClient(client, schedule.programs[c], target, schedule.reportFolder, endpoint.name + "/" + client.name,
                        own);
        stoppedAnswering = run.stoppedAnswering;
    }
    // The client is run as a whole and the choice is applied to its results afterwards. This has
    // to come before RunLine, which counts the chosen operations by this reason.
    for (size_t i = 0; i < client.operations.size(); ++i) {
        if (Chosen(schedule, client.operations[i])) continue;
        run.cells[i] = Cell{};
        run.cells[i].reason = kSkippedReason;
    }
    console.Finished(key, RunLine(key, client, run));
    return run;
}

}  // namespace

void RunEndpoints(Matrix& matrix, const Schedule& schedule) {
    const RunSettings& settings = schedule.run;
    size_t runs = 0;
    // Counts only the runs that go through RunService; a client with nothing chosen gets its cells
    // filled without a word on the console.
    for (const Endpoint& endpoint : matrix.endpoints)
        for (size_t c = 0; c < Clients().size(); ++c) runs += endpoint.runs[c] && AnyChosen(schedule, Clients()[c]);
    Console console(runs, schedule.looks);
    std::atomic<size_t> next{0};
    auto worker = [&]() {
        // next++ gives each index to a single worker, and an index past the end finishes the
        // worker. The interrupt is looked at here and before each client, so cells not reached
        // keep what they held.
        for (size_t e = next++; e < matrix.endpoints.size() && !Interrupted(settings); e = next++) {
            Endpoint& endpoint = matrix.endpoints[e];
            bool stoppedAnswering = false;
            for (size_t c = 0; c < Clients().size(); ++c) {
                const ClientInfo& client = Clients()[c];
                if (!endpoint.runs[c] || Interrupted(settings)) continue;
                const RunResult run = AnyChosen(schedule, client)
                                          ? RunService(console, endpoint, c, schedule, stoppedAnswering)
                                          : NotRun(client, kSkippedReason);
                // Each worker writes only to the cells of the endpoint it took, so no lock is
                // held. The rows must exist already: a client with firstRow 12 and 3 operations
                // fills rows 12 to 14.
                std::copy(run.cells.begin(), run.cells.end(),
                          matrix.cells[e].begin() + static_cast<long>(client.firstRow));
            }
        }
    };
    std::vector<std::thread> workers;
    // No more threads than endpoints: 8 jobs for 3 endpoints start 3.
    for (unsigned i = 0; i < std::min<size_t>(schedule.jobs, matrix.endpoints.size()); ++i)
        workers.emplace_back(worker);
    for (std::thread& thread : workers) thread.join();
}

}  // namespace interop
