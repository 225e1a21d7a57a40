// Transport limits, taken from the environment at each request so that a tester can
// change them without rebuilding.
#pragma once

#include <cstddef>
#include <string>

namespace velt {

struct TransportSettings {
    long connectTimeoutMs = 10'000;        // VELT_CONNECT_TIMEOUT, seconds
    long timeoutMs = 60'000;               // VELT_TIMEOUT, seconds, the whole exchange
    size_t maxReplyBytes = 64u << 20;      // VELT_MAX_REPLY, bytes, the reply body; at most INT64_MAX
    std::string traceFile;                 // VELT_TRACE, empty for no trace

    // The defaults above, overridden by each variable that is set to a usable value;
    // an unusable value (not a positive number) leaves the default.
    static TransportSettings FromEnvironment();
};

}  // namespace velt
