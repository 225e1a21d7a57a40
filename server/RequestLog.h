// The optional request log: one line per request, safe to write from any thread.
#pragma once

#include <fstream>
#include <mutex>
#include <string>
#include <string_view>

namespace velt::server {

// One line per request, "<path> <operation> <verdict>", written whole and flushed, from any
// request thread. The path is written percent-encoded, as it travels in a request line; the
// other fields with control characters escaped and cut to a bounded length.
class RequestLog {
public:
    // Appends to the file; throws std::runtime_error if it cannot be opened.
    explicit RequestLog(const std::string& fileName);

    void Write(std::string_view path, std::string_view operation, std::string_view verdict);

private:
    std::mutex m_mutex;
    std::ofstream m_out;
};

}  // namespace velt::server
