// The time budget of one request's SOAP work, looked at by the loops that grow with the request.
#pragma once

#include <chrono>

namespace velt::server {

// What a request's SOAP work gets unless the server is told otherwise.
constexpr std::chrono::seconds kDefaultRequestBudget{10};

// While one lives, the SOAP work on this thread has `budget` from its construction. The loops
// whose work grows with the request call CheckRequestTime(); without a live RequestDeadline
// there is no limit. Not nested: one request's work per thread at a time.
class RequestDeadline {
public:
    using Clock = std::chrono::steady_clock;

    explicit RequestDeadline(Clock::duration budget);
    ~RequestDeadline();

    RequestDeadline(const RequestDeadline&) = delete;
    RequestDeadline& operator=(const RequestDeadline&) = delete;
};

namespace deadline_detail {
// Calls left until the clock is read again; the fast path of the checks below, inline since
// they run for every element.
extern thread_local unsigned t_callsUntilClockRead;
bool ReadClock();
[[noreturn]] void ThrowTimeRanOut();
}  // namespace deadline_detail

// Whether the SOAP work on this thread has run past its deadline. Cheap enough for every
// iteration of a loop: it reads the clock on only one call in so many, and once it has said
// yes it keeps saying so.
inline bool RequestTimeRanOut() {
    if (deadline_detail::t_callsUntilClockRead > 0) {
        --deadline_detail::t_callsUntilClockRead;
        return false;
    }
    return deadline_detail::ReadClock();
}

// Throws RequestRejected ("the request took longer than the 10 s allowed") once the time ran out.
inline void CheckRequestTime() {
    if (RequestTimeRanOut()) deadline_detail::ThrowTimeRanOut();
}

}  // namespace velt::server
