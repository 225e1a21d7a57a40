#include "transport/TransportSettings.h"

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include <unistd.h>

namespace velt {
namespace {

// Seconds, fractions allowed, capped at a day.
void ReadSeconds(const char* text, long& milliseconds) {
    if (text == nullptr || *text == '\0') return;
    char* end = nullptr;
    errno = 0;
    const double seconds = std::strtod(text, &end);
    if (errno != 0 || *end != '\0' || !std::isfinite(seconds) || seconds <= 0) return;
    const double capped = std::fmin(seconds, 86'400.0);
    milliseconds = std::lround(std::fmax(capped * 1000.0, 1.0));
}

void ReadBytes(const char* text, size_t& bytes) {
    if (text == nullptr || *text < '0' || *text > '9') return;
    char* end = nullptr;
    errno = 0;
    const unsigned long long value = std::strtoull(text, &end, 10);
    if (errno != 0 || *end != '\0' || value == 0) return;
    // libcurl takes sizes as signed 64-bit numbers: a larger cap would turn negative there
    // and make every transfer fail, and no reply comes near it anyway.
    constexpr unsigned long long largest = INT64_MAX;
    bytes = static_cast<size_t>(value < largest ? value : largest);
}

// What follows `prefix` in `text`, or null when `text` does not start with it.
const char* After(const char* text, const char* prefix) {
    for (; *prefix != '\0'; ++text, ++prefix) {
        if (*text != *prefix) return nullptr;
    }
    return text;
}

// The value of `name` when `entry` is "<name>=<value>", else null.
const char* ValueOf(const char* entry, const char* name) {
    const char* rest = After(entry, name);
    return rest != nullptr && *rest == '=' ? rest + 1 : nullptr;
}

}  // namespace

TransportSettings TransportSettings::FromEnvironment() {
    // One pass over the environment for all the settings, as getenv would find each of them
    // (the first entry of a name counts): a getenv per setting walks it once each.
    const char* connectTimeout = nullptr;
    const char* timeout = nullptr;
    const char* maxReply = nullptr;
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
        const char* rest = After(*entry, "VELT_");
        if (rest == nullptr) continue;
        const char* value;
        if (!connectTimeout && (value = ValueOf(rest, "CONNECT_TIMEOUT")))
            connectTimeout = value;
        else if (!timeout && (value = ValueOf(rest, "TIMEOUT")))
            timeout = value;
        else if (!maxReply && (value = ValueOf(rest, "MAX_REPLY")))
            maxReply = value;
    }
    TransportSettings settings;
    ReadSeconds(connectTimeout, settings.connectTimeoutMs);
    ReadSeconds(timeout, settings.timeoutMs);
    ReadBytes(maxReply, settings.maxReplyBytes);
    return settings;
}

}  // namespace velt
