// Transport limits, taken from the environment once per operation so that a tester can
// change them between operations without rebuilding.
#pragma once

#include <cstddef>
#include <string>

namespace velt {

struct TransportSettings {
    long connectTimeoutMs = 10'000;    // VELT_CONNECT_TIMEOUT, seconds
    long timeoutMs = 60'000;           // VELT_TIMEOUT, seconds, the whole operation
    size_t maxReplyBytes = 64u << 20;  // VELT_MAX_REPLY, bytes, the reply body; at most INT64_MAX
    // Whether any variable libcurl reads for a proxy is set (http_proxy, https_proxy,
    // all_proxy, no_proxy, in either case). Without one there is no proxy to look for.
    bool proxyVariables = false;
    // Why a variable that is set cannot be used, naming it and quoting its value (the first
    // such one); empty when every one can. The unusable one keeps its default meanwhile.
    std::string problem;

    // The defaults above, overridden by each variable that is set to a non-empty value.
    static TransportSettings FromEnvironment();
};

}  // namespace velt
