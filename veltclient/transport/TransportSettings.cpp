#include "TransportSettings.h"

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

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

// The value of `name` when `entry` is "<name>=<value>", else null.
const char* ValueOf(const char* entry, const char* name, size_t nameLength) {
    return std::strncmp(entry, name, nameLength) == 0 && entry[nameLength] == '=' ? entry + nameLength + 1 : nullptr;
}

}  // namespace

TransportSettings TransportSettings::FromEnvironment() {
    // One pass over the environment for all the settings, as getenv would find each of them
    // (the first entry of a name counts): a getenv per setting walks it once each.
    const char* connectTimeout = nullptr;
    const char* timeout = nullptr;
    const char* maxReply = nullptr;
    const char* trace = nullptr;
    const char* report = nullptr;
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
        const char* text = *entry;
        if (std::strncmp(text, "VELT_", 5) != 0) continue;
        const char* rest = text + 5;
        const char* value;
        if (!connectTimeout && (value = ValueOf(rest, "CONNECT_TIMEOUT", 15))) connectTimeout = value;
        else if (!timeout && (value = ValueOf(rest, "TIMEOUT", 7))) timeout = value;
        else if (!maxReply && (value = ValueOf(rest, "MAX_REPLY", 9))) maxReply = value;
        else if (!trace && (value = ValueOf(rest, "TRACE", 5))) trace = value;
        else if (!report && (value = ValueOf(rest, "REPORT", 6))) report = value;
    }
    TransportSettings settings;
    ReadSeconds(connectTimeout, settings.connectTimeoutMs);
    ReadSeconds(timeout, settings.timeoutMs);
    ReadBytes(maxReply, settings.maxReplyBytes);
    if (trace) settings.traceFile = trace;
    if (report) settings.reportFile = report;
    return settings;
}

}  // namespace velt
