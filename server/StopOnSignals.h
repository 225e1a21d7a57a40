#pragma once

#include <atomic>
#include <functional>
#include <thread>

namespace velt::server {

// Runs onSignal on a thread of its own when SIGINT or SIGTERM arrives. Both signals are
// blocked in the constructing thread, and so in every thread started after it: create this
// before any other thread.
class StopOnSignals {
public:
    explicit StopOnSignals(std::function<void()> onSignal);
    ~StopOnSignals();

    StopOnSignals(const StopOnSignals&) = delete;
    StopOnSignals& operator=(const StopOnSignals&) = delete;

private:
    std::atomic<bool> m_finished{false};
    std::thread m_waiter;
};

}  // namespace velt::server
