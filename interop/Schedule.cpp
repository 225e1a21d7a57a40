#include "Schedule.h"

#include <algorithm>
#include <atomic>
#include <thread>

#include "Console.h"
#include "Wsdl.h"

namespace interop {
namespace {

std::string RunLine(const std::string& key, const ClientInfo& client, const RunResult& run) {
    size_t ok = static_cast<size_t>(std::count_if(run.cells.begin(), run.cells.end(),
                                                  [](const Cell& cell) { return cell.verdict == Verdict::Ok; }));
    std::string line = key + ": " + std::to_string(ok) + " of " + std::to_string(run.cells.size()) + " ok (" +
                       std::to_string(static_cast<long long>(run.seconds * 1000)) + " ms)";
    for (size_t i = 0; i < run.cells.size(); ++i) {
        if (run.cells[i].verdict != Verdict::Failed) continue;
        line += ", first failure " + client.operations[i] + ": " + run.cells[i].reason;
        break;
    }
    if (!run.completed) line += ", " + run.problem;
    return line;
}

bool Interrupted(const RunSettings& settings) { return settings.interrupted != nullptr && *settings.interrupted; }

}  // namespace

void RunEndpoints(Matrix& matrix, const std::vector<std::string>& programs, const std::string& reportFolder,
                  const RunSettings& settings, unsigned jobs) {
    size_t runs = 0;
    for (const Endpoint& endpoint : matrix.endpoints)
        runs += static_cast<size_t>(std::count(endpoint.runs.begin(), endpoint.runs.end(), true));
    Console console(runs);
    std::atomic<size_t> next{0};
    auto worker = [&]() {
        for (size_t e = next++; e < matrix.endpoints.size() && !Interrupted(settings); e = next++) {
            Endpoint& endpoint = matrix.endpoints[e];
            for (size_t c = 0; c < Clients().size(); ++c) {
                if (!endpoint.runs[c] || Interrupted(settings)) continue;
                const ClientInfo& client = Clients()[c];
                Target& target = endpoint.targets[c];
                const std::string key = endpoint.name + " " + client.name;
                RunResult run;
                std::string why;
                if (target.wsdl && !ResolveWsdl(target, settings.timeoutSeconds, why)) {
                    run.problem = why;
                    run.cells.assign(client.operations.size(), Cell{Verdict::NotRun, why, "", 0, "", ""});
                } else {
                    console.Started(key, client.operations.size());
                    RunSettings own = settings;
                    own.onProgress = [&](size_t done) { console.Progressed(key, done); };
                    run = RunClient(client, programs[c], target, reportFolder, endpoint.name + "/" + client.name, own);
                }
                std::copy(run.cells.begin(), run.cells.end(),
                          matrix.cells[e].begin() + static_cast<long>(client.firstRow));
                console.Finished(key, RunLine(key, client, run));
            }
        }
    };
    std::vector<std::thread> workers;
    for (unsigned i = 0; i < std::min<size_t>(jobs, matrix.endpoints.size()); ++i) workers.emplace_back(worker);
    for (std::thread& thread : workers) thread.join();
}

}  // namespace interop
