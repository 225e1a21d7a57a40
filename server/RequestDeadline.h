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

// Whether the SOAP work on this thread has run past its deadline. Cheap enough for every
// iteration of a loop: it reads the clock on only one call in so many, and once it has said
// yes it keeps saying so.
bool RequestTimeRanOut();

// Throws RequestRejected ("the request took longer than the 10 s allowed") once the time ran out.
void CheckRequestTime();

}  // namespace velt::server
