#include "RequestDeadline.h"

#include "RequestRejected.h"

#include <cstdio>
#include <limits>
#include <string>

namespace velt::server {
namespace {

// Reading the clock costs some 20 ns; the loops that call in do far more than that between
// calls, so every 16th call keeps the overshoot to a few microseconds.
constexpr unsigned kCallsPerClockRead = 16;
// Without a deadline the clock is never needed.
constexpr unsigned kNoDeadline = std::numeric_limits<unsigned>::max();

struct ThreadDeadline {
    bool active = false;
    bool ranOut = false;
    RequestDeadline::Clock::time_point deadline;
    RequestDeadline::Clock::duration budget{};
};

thread_local ThreadDeadline t_deadline;

}  // namespace

namespace deadline_detail {

thread_local unsigned t_callsUntilClockRead = kNoDeadline;

bool ReadClock() {
    ThreadDeadline& current = t_deadline;
    if (!current.active) {
        t_callsUntilClockRead = kNoDeadline;
        return false;
    }
    // Once out of time, every call comes here and gets the same answer.
    if (!current.ranOut) current.ranOut = RequestDeadline::Clock::now() >= current.deadline;
    t_callsUntilClockRead = current.ranOut ? 0 : kCallsPerClockRead - 1;
    return current.ranOut;
}

void ThrowTimeRanOut() {
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%g", std::chrono::duration<double>(t_deadline.budget).count());
    throw RequestRejected(std::string("the request took longer than the ") + seconds + " s allowed",
                          RequestRejected::Code::Server);
}

}  // namespace deadline_detail

RequestDeadline::RequestDeadline(Clock::duration budget) {
    t_deadline = ThreadDeadline{true, false, Clock::now() + budget, budget};
    deadline_detail::t_callsUntilClockRead = 0;
}

RequestDeadline::~RequestDeadline() {
    t_deadline = ThreadDeadline{};
    deadline_detail::t_callsUntilClockRead = kNoDeadline;
}

}  // namespace velt::server
