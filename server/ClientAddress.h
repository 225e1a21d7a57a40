// What one client address holds of the server beside its connections: how much of the event
// loops' time its SOAP work takes, and how many of its bodies are under way. Shared by the
// address's connections, from every loop and worker.
#pragma once

#include <time.h>

#include <atomic>
#include <chrono>
#include <cstddef>

namespace velt::server {

class ClientAddress {
public:
    using Clock = std::chrono::steady_clock;
    // A request whose SOAP work takes this long is costly: while an address has sent one
    // lately, its requests are answered by the workers, so that its work never holds up the
    // loops that the other clients' connections share.
    static constexpr auto kCostlyRequest = std::chrono::milliseconds(2);
    static constexpr auto kCostlyFor = std::chrono::seconds(10);

    ClientAddress() = default;
    ClientAddress(const ClientAddress&) = delete;
    ClientAddress& operator=(const ClientAddress&) = delete;

    // Whether a request of this address may be answered on a loop now: not while the address
    // is costly, nor while it holds `maxLoops` loops already. True counts it in until
    // LeaveLoop.
    bool EnterLoop(Clock::time_point now, unsigned maxLoops) {
        if (CostlyAt(now)) return false;
        if (m_onLoops.fetch_add(1, std::memory_order_relaxed) < maxLoops) return true;
        m_onLoops.fetch_sub(1, std::memory_order_relaxed);
        return false;
    }
    void LeaveLoop() { m_onLoops.fetch_sub(1, std::memory_order_relaxed); }

    // The CPU time of the calling thread: what a request's work took, not the time the thread
    // waited for a CPU.
    static std::chrono::nanoseconds CpuTime() {
        timespec now{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
    }
    // What a request's SOAP work took of CPU time, wherever it ran.
    void Took(std::chrono::nanoseconds taken, Clock::time_point now) {
        if (taken >= kCostlyRequest)
            m_costlyUntil.store((now + kCostlyFor).time_since_epoch().count(), std::memory_order_relaxed);
    }
    bool CostlyAt(Clock::time_point now) const {
        return now.time_since_epoch().count() < m_costlyUntil.load(std::memory_order_relaxed);
    }

    // Kept by the connection table, under its lock.
    std::size_t connections = 0;
    // Kept by the body budget, under its lock.
    std::size_t bodiesUnderWay = 0;

private:
    std::atomic<unsigned> m_onLoops{0};
    std::atomic<Clock::rep> m_costlyUntil{0};
};

}  // namespace velt::server
