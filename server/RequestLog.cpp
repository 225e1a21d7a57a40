#include "RequestLog.h"

#include "RequestText.h"

#include <stdexcept>

namespace velt::server {
namespace {

// A verdict quotes the request: no control character may reach the log, so that every entry
// stays on one line and no request can write a line of its own. Spaces separate the fields.
constexpr std::size_t kFieldChars = 1200;  // above a whole faultstring, which a verdict quotes

std::string Field(std::string_view text) { return text.empty() ? "-" : SafeText(text, kFieldChars); }

}  // namespace

RequestLog::RequestLog(const std::string& fileName) : m_out(fileName, std::ios::app) {
    if (!m_out) throw std::runtime_error("cannot open the log file " + fileName);
}

void RequestLog::Write(std::string_view path, std::string_view operation, std::string_view verdict) {
    const std::string line =
        (path.empty() ? "-" : PercentEncodedPath(path)) + ' ' + Field(operation) + ' ' + Field(verdict) + '\n';
    std::lock_guard<std::mutex> lock(m_mutex);
    m_out << line;
    m_out.flush();
}

}  // namespace velt::server
