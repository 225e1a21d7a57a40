// What the server's HTTP side allows a client (timeouts, sizes, connection counts) and how
// its loops run.
#pragma once

#include "RequestDeadline.h"

#include <chrono>
#include <cstddef>

namespace velt::server {

// Requests under this size are small: never turned away by the body budget, and answered on
// the event loop that read them, so that they never queue behind large ones nor behind
// another client's.
constexpr std::size_t kSmallRequestBytes = 64 * 1024;

// The cap on a request body after any decoding, whatever its framing.
constexpr std::size_t kMaxRequestBytes = 16 * 1024 * 1024;

// What the HTTP side allows a client. The defaults suit a server shared by many testers.
struct HttpLimits {
    // A kept-alive connection may wait this long for its next request.
    std::chrono::milliseconds idleTimeout = std::chrono::seconds(30);
    // From a request's first byte until its header is complete.
    std::chrono::milliseconds headerTimeout = std::chrono::seconds(10);
    // A body gets this long, plus the time its bytes take at minBodyBytesPerSecond.
    std::chrono::milliseconds bodyTimeout = std::chrono::seconds(10);
    std::size_t minBodyBytesPerSecond = 64 * 1024;
    // A body that trickles is ended sooner: past bodyGrace its bytes must have come at
    // minBodyAverageBytesPerSecond on average since its header.
    std::chrono::milliseconds bodyGrace = std::chrono::seconds(3);
    std::size_t minBodyAverageBytesPerSecond = 2048;
    // A request's SOAP work gets this long; past it the request gets a Fault.
    RequestDeadline::Clock::duration requestTimeout = kDefaultRequestBudget;
    std::size_t maxHeaderBytes = 64 * 1024;
    std::size_t maxConnections = 1000;
    std::size_t maxConnectionsPerAddress = 256;
    // Event loop threads, each serving its share of the connections; 0: one per CPU the
    // process may run on.
    std::size_t loops = 0;
    // Large request bodies (64 KiB and over) held at once, all connections together, counted
    // as their bytes arrive; beyond it a large request gets 503.
    std::size_t maxBufferedBodyBytes = 256 * 1024 * 1024;
    // Bodies still arriving after their header was read (of any size), all together and from
    // one address; a request beyond them gets 503. A body that comes with its header takes no place.
    std::size_t maxBodiesUnderWay = 512;
    std::size_t maxBodiesUnderWayPerAddress = 64;
    // Large requests parsed and answered at once, on workers beside the loops; the others
    // wait without holding a thread. 0: one per CPU the process may run on, from 4 (a few large
    // requests still go at once on a small machine) to 8 (each holds what a large request's
    // echo is made of, which more CPUs would multiply).
    std::size_t workers = 0;
    // With nothing ready, a loop looks again this long before it sleeps in the kernel: a
    // kept-alive client's next request often comes within tens of microseconds, and sleeping
    // and being woken for it costs more than answering it. Zero: sleep at once.
    std::chrono::microseconds spinBeforeSleep{50};
};

}  // namespace velt::server
