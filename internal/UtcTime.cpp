#include "UtcTime.h"

#include <ctime>

namespace velt {

// Formats the system clock in whole seconds; gmtime_r fills a local tm, not shared storage.
std::string UtcNow() {
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}

}  // namespace velt
