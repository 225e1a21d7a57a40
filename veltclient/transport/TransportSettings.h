// Transport limits, taken from the environment once per operation so that a tester can
// change them between operations without rebuilding.
#pragma once

#include <cstddef>

namespace velt {

struct TransportSettings {
    long connectTimeoutMs = 10'000;    // VELT_CONNECT_TIMEOUT, seconds
    long timeoutMs = 60'000;           // VELT_TIMEOUT, seconds, the whole exchange
    size_t maxReplyBytes = 64u << 20;  // VELT_MAX_REPLY, bytes, the reply body; at most INT64_MAX

    // The defaults above, overridden by each variable that is set to a usable value;
    // an unusable value (not a positive number) leaves the default.
    static TransportSettings FromEnvironment();
};

}  // namespace velt
