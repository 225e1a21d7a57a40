// Appends what went over the wire to a file the tester named, one exchange at a time.
#pragma once

#include <cstdio>
#include <memory>
#include <string>

namespace velt {

class TraceFile {
public:
    // Opens `path` for appending; an empty path, or one that cannot be opened, traces nothing.
    explicit TraceFile(const std::string& path);

    bool IsOpen() const { return m_file != nullptr; }

    // Marks the start of an exchange with `url`, then of its reply.
    void BeginRequest(const std::string& url);
    void BeginReply();
    // Bytes exactly as sent or received.
    void Append(const char* data, size_t size);
    // How the exchange ended, when it did not end with a reply.
    void Note(const std::string& text);

private:
    void Line(const std::string& text);

    std::unique_ptr<FILE, decltype(&std::fclose)> m_file;
};

}  // namespace velt
