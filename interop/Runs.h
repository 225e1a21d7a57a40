// One client run against one endpoint, and what it tells: a cell per operation.
#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "Endpoints.h"
#include "Judging.h"

namespace interop {

struct RunResult {
    bool completed = false;   // the client ended by itself
    bool stoppedAnswering = false;  // the client was ended after kTimeoutsBeforeGivingUp time-outs
    std::string problem;      // why it did not
    std::vector<Cell> cells;  // by the client's operations
    double seconds = 0;
};

struct RunSettings {
    double timeoutSeconds = 10;  // each call's limit, handed to the client
    double stallSeconds = 20;    // no progress for this long ends the client
    const std::atomic<bool>* interrupted = nullptr;
    std::function<void(size_t callsDone)> onProgress;
};

// After this many calls of one run time out, the server is taken to have stopped answering.
constexpr size_t kTimeoutsBeforeGivingUp = 2;
extern const char kStoppedAnswering[];  // "the server stopped answering"

// Runs `client` (the program at `program`) against `target`, with its trace, report and
// output kept in `folder` (relative to the report folder `root`), and the calls' exchanges
// extracted there.
RunResult RunClient(const ClientInfo& client, const std::string& program, const Target& target,
                    const std::string& root, const std::string& folder, const RunSettings& settings);

}  // namespace interop
