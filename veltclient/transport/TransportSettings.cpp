#include "TransportSettings.h"

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace velt {
namespace {

// Seconds, fractions allowed, capped at a day.
void ReadSeconds(const char* variable, long& milliseconds) {
    const char* text = std::getenv(variable);
    if (text == nullptr || *text == '\0') return;
    char* end = nullptr;
    errno = 0;
    const double seconds = std::strtod(text, &end);
    if (errno != 0 || *end != '\0' || !std::isfinite(seconds) || seconds <= 0) return;
    const double capped = std::fmin(seconds, 86'400.0);
    milliseconds = std::lround(std::fmax(capped * 1000.0, 1.0));
}

void ReadBytes(const char* variable, size_t& bytes) {
    const char* text = std::getenv(variable);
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

}  // namespace

TransportSettings TransportSettings::FromEnvironment() {
    TransportSettings settings;
    ReadSeconds("VELT_CONNECT_TIMEOUT", settings.connectTimeoutMs);
    ReadSeconds("VELT_TIMEOUT", settings.timeoutMs);
    ReadBytes("VELT_MAX_REPLY", settings.maxReplyBytes);
    if (const char* trace = std::getenv("VELT_TRACE")) settings.traceFile = trace;
    return settings;
}

}  // namespace velt
