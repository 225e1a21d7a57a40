// Appends what went over the wire to a file the tester named, one exchange at a time.
#pragma once

#include <cstdio>
#include <memory>
#include <string>

#include "transport/WireSink.h"

namespace velt {

class TraceFile final : public WireSink {
public:
    // Opens `path` for appending; an empty path, or one that cannot be opened, traces nothing.
    explicit TraceFile(const std::string& path);

    bool IsOpen() const { return m_file != nullptr; }
    // Writes out what is buffered and closes the file: 0, or the errno of the first write
    // that failed (a full disk). Nothing is traced after it.
    int Close();

    void BeginRequest(const std::string& url) override;
    void BeginReply() override;
    void Append(const char* data, size_t size) override;
    void Note(const std::string& text) override;

private:
    void Line(const std::string& text);
    // Keeps the errno of the first failure; `succeeded` is the result of the stdio call.
    void Check(bool succeeded);

    std::unique_ptr<FILE, decltype(&std::fclose)> m_file;
    int m_error = 0;
};

}  // namespace velt
