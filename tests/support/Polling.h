// Waiting for something observable with a deadline, instead of sleeping a fixed time and
// hoping it happened.
#pragma once

#include <chrono>
#include <thread>

namespace velt::test {

// Checks `condition` every `interval` until it holds or `limit` has passed; whether it held.
template <typename Condition>
bool PollUntil(Condition condition, std::chrono::milliseconds limit,
               std::chrono::milliseconds interval = std::chrono::milliseconds(10)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        if (condition()) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(interval);
    }
}

}  // namespace velt::test
