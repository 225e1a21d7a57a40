#include "RequestLog.h"

#include "RequestText.h"

#include <cerrno>
#include <cstring>
#include <ctime>
#include <stdexcept>

namespace velt::server {
namespace {

// A verdict quotes the request: no control character may reach the log, so that every entry
// stays on one line and no request can write a line of its own. Spaces separate the fields.
constexpr std::size_t kFieldChars = 1200;  // above a whole faultstring, which a verdict quotes

std::string Field(std::string_view text) { return text.empty() ? "-" : SafeText(text, kFieldChars); }

// RFC 3339 in UTC with milliseconds: 2026-12-21T06:30:00.123Z.
std::string UtcTimestamp(std::chrono::system_clock::time_point when) {
    const auto sinceEpoch = std::chrono::duration_cast<std::chrono::milliseconds>(when.time_since_epoch());
    const std::time_t seconds = static_cast<std::time_t>(sinceEpoch.count() / 1000);
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char text[40];
    const std::size_t length = std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &utc);
    std::snprintf(text + length, sizeof text - length, ".%03dZ", static_cast<int>(sinceEpoch.count() % 1000));
    return text;
}

std::string Milliseconds(std::chrono::steady_clock::duration taken) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", std::chrono::duration<double, std::milli>(taken).count());
    return text;
}

}  // namespace

RequestLog::RequestLog(const std::string& fileName)
    : m_out(fileName == "-" ? stdout : std::fopen(fileName.c_str(), "a")) {
    if (!m_out) throw std::runtime_error("cannot open the log file " + fileName + ": " + std::strerror(errno));
}

RequestLog::~RequestLog() {
    if (m_out != stdout) std::fclose(m_out);
}

void RequestLog::Write(const LoggedRequest& request) {
    const std::string line = UtcTimestamp(std::chrono::system_clock::now()) + ' ' + Field(request.client) + ' ' +
                             std::to_string(request.httpStatus) + ' ' + Milliseconds(request.taken) + ' ' +
                             (request.path.empty() ? "-" : PercentEncodedPath(request.path)) + ' ' +
                             Field(request.operation) + ' ' + Field(request.verdict) + '\n';
    std::lock_guard<std::mutex> lock(m_mutex);
    std::fputs(line.c_str(), m_out);
    std::fflush(m_out);
}

}  // namespace velt::server
