// The optional request log: one line per request, safe to write from any thread.
#pragma once

#include <chrono>
#include <cstdio>
#include <mutex>
#include <string>
#include <string_view>

namespace velt::server {

// What the log says of one request.
struct LoggedRequest {
    std::string_view client;  // "ADDR:PORT", an IPv6 address in brackets
    int httpStatus = 0;
    std::chrono::steady_clock::duration taken{};  // from its first byte until its reply was ready
    std::string_view path;
    std::string_view operation;
    std::string_view verdict;
};

// One line per request, written whole and flushed, from any request thread:
//   2026-12-21T06:30:00.123Z 127.0.0.1:50522 200 0.4 /velt/baseDL echoString echoed
// the time it was answered (UTC, milliseconds), the client, the HTTP status, the time taken
// in milliseconds, then path, operation and verdict. The path is written percent-encoded, as
// it travels in a request line; the other fields with control characters escaped and cut to
// a bounded length, "-" when empty.
class RequestLog {
public:
    // Appends to the file, or writes to standard output for "-"; throws std::runtime_error
    // with the system's reason if the file cannot be opened.
    explicit RequestLog(const std::string& fileName);
    ~RequestLog();

    RequestLog(const RequestLog&) = delete;
    RequestLog& operator=(const RequestLog&) = delete;

    void Write(const LoggedRequest& request);

private:
    std::mutex m_mutex;
    std::FILE* m_out;
};

}  // namespace velt::server
