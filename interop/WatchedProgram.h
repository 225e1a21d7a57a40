// One client program run as a child, watched: its key wait answered, its output captured,
// and ended when it shows no progress, when its watcher says so or on an interrupt.
#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <vector>

namespace interop {

enum class Ending {
    Exited,       // by itself
    Signalled,    // by a signal not ours
    Stalled,      // neither its output nor its report grew for the stall time
    Stopped,      // its watcher asked for it
    Interrupted,  // velt-interop was interrupted
};

struct ChildResult {
    bool started = false;
    int startError = 0;  // the errno of why it was not started
    Ending ending = Ending::Exited;
    std::string out;
    std::string err;
};

struct Watch {
    std::string reportPath;  // the file the child's progress shows in
    double stallSeconds = 60;
    // Called with the report's text each time it grows; false ends the child.
    std::function<bool(const std::string& report)> onReport;
    const std::atomic<bool>* interrupted = nullptr;
};

// Runs `program` with `argv` and the environment `env`.
ChildResult RunWatched(const std::string& program, const std::vector<std::string>& argv,
                       const std::vector<std::string>& env, const Watch& watch);

}  // namespace interop
