#include "RequestDeadline.h"

#include "RequestRejected.h"

#include <cstdio>
#include <string>

namespace velt::server {
namespace {

// Reading the clock costs some 20 ns; the loops that call in do far more than that between
// calls, so every 16th call keeps the overshoot to a few microseconds.
constexpr unsigned kCallsPerClockRead = 16;

struct ThreadDeadline {
    bool active = false;
    bool ranOut = false;
    unsigned callsUntilClockRead = 0;
    RequestDeadline::Clock::time_point deadline;
    RequestDeadline::Clock::duration budget{};
};

thread_local ThreadDeadline t_deadline;

}  // namespace

RequestDeadline::RequestDeadline(Clock::duration budget) {
    t_deadline = ThreadDeadline{true, false, 0, Clock::now() + budget, budget};
}

RequestDeadline::~RequestDeadline() { t_deadline = ThreadDeadline{}; }

bool RequestTimeRanOut() {
    ThreadDeadline& current = t_deadline;
    if (!current.active || current.ranOut) return current.ranOut;
    if (current.callsUntilClockRead-- > 0) return false;
    current.callsUntilClockRead = kCallsPerClockRead - 1;
    current.ranOut = RequestDeadline::Clock::now() >= current.deadline;
    return current.ranOut;
}

void CheckRequestTime() {
    if (!RequestTimeRanOut()) return;
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%g", std::chrono::duration<double>(t_deadline.budget).count());
    throw RequestRejected(std::string("the request took longer than the ") + seconds + " s allowed",
                          RequestRejected::Code::Server);
}

}  // namespace velt::server
