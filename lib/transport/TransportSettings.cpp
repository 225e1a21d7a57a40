#include "transport/TransportSettings.h"

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <utility>

#include <strings.h>
#include <unistd.h>

#include "message/ReasonText.h"

namespace velt {
namespace {

// Far beyond any exchange, and within what libcurl takes as milliseconds.
constexpr double kMostSeconds = 86'400;

std::string Quoted(const std::string& text) { return "\"" + ReasonText(text) + "\""; }

// The value without the white space around it, which a quoted reason could not show.
std::string Trimmed(const char* value) {
    if (value == nullptr) return "";
    const std::string text = value;
    const char* space = " \t\r\n\v\f";
    const size_t first = text.find_first_not_of(space);
    return first == std::string::npos ? "" : text.substr(first, text.find_last_not_of(space) + 1 - first);
}

// Seconds, fractions allowed, more than 0 and at most a day. Gives why the text is not
// that, naming the setting, or "" when it is (or is empty).
std::string ReadSeconds(const char* name, const std::string& text, long& milliseconds) {
    if (text.empty()) return "";
    char* end = nullptr;
    errno = 0;
    const double seconds = std::strtod(text.c_str(), &end);
    if (end == text.c_str() || *end != '\0' || std::isnan(seconds))
        return std::string(name) + " is not a number of seconds: " + Quoted(text);
    if (errno == ERANGE || !(seconds > 0) || seconds > kMostSeconds)
        return std::string(name) + " is out of range: " + Quoted(text) +
               " (it takes more than 0 and at most 86400 seconds)";
    milliseconds = std::lround(std::fmax(seconds * 1000.0, 1.0));
    return "";
}

// A count of bytes, at least 1; a larger one than libcurl takes counts as the largest.
std::string ReadBytes(const char* name, const std::string& text, size_t& bytes) {
    if (text.empty()) return "";
    char* end = nullptr;
    errno = 0;
    const unsigned long long value = std::strtoull(text.c_str(), &end, 10);
    if (text[0] < '0' || text[0] > '9' || *end != '\0')
        return std::string(name) + " is not a number of bytes: " + Quoted(text);
    if (value == 0) return std::string(name) + " is out of range: " + Quoted(text) + " (it takes at least 1 byte)";
    // libcurl takes sizes as signed 64-bit numbers: a larger cap would turn negative there
    // and make every transfer fail, and no reply comes near it anyway.
    constexpr unsigned long long largest = INT64_MAX;
    bytes = static_cast<size_t>(errno == ERANGE || value > largest ? largest : value);
    return "";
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

// Whether `entry`, which starts with h, a or n in either case, sets a variable libcurl reads
// for a proxy. The second letter passes over most others.
bool SetsProxyVariable(const char* entry) {
    switch (entry[1] | 0x20) {
        case 't':
            return ::strncasecmp(entry, "http_proxy=", 11) == 0 || ::strncasecmp(entry, "https_proxy=", 12) == 0;
        case 'l':
            return ::strncasecmp(entry, "all_proxy=", 10) == 0;
        case 'o':
            return ::strncasecmp(entry, "no_proxy=", 9) == 0;
        default:
            return false;
    }
}

}  // namespace

TransportSettings TransportSettings::FromEnvironment() {
    // One pass over the environment for all the settings, as getenv would find each of them
    // (the first entry of a name counts): a getenv per setting walks it once each.
    const char* connectTimeout = nullptr;
    const char* timeout = nullptr;
    const char* maxReply = nullptr;
    bool proxyVariables = false;
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
        // Told apart by the first letter, which passes over nearly every other entry at once.
        switch (**entry) {
            case 'h': case 'H': case 'a': case 'A': case 'n': case 'N':
                proxyVariables = proxyVariables || SetsProxyVariable(*entry);
                continue;
            case 'V':
                break;
            default:
                continue;
        }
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
    settings.proxyVariables = proxyVariables;
    for (std::string problem : {ReadSeconds("VELT_TIMEOUT", Trimmed(timeout), settings.timeoutMs),
                                ReadSeconds("VELT_CONNECT_TIMEOUT", Trimmed(connectTimeout), settings.connectTimeoutMs),
                                ReadBytes("VELT_MAX_REPLY", Trimmed(maxReply), settings.maxReplyBytes)}) {
        if (settings.problem.empty()) settings.problem = std::move(problem);
    }
    return settings;
}

}  // namespace velt
