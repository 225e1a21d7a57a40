#include "outcome/TraceFile.h"

#include <cerrno>

#include "UtcTime.h"

namespace velt {
namespace {

FILE* OpenForAppending(const std::string& path) { return path.empty() ? nullptr : std::fopen(path.c_str(), "ae"); }

}  // namespace

TraceFile::TraceFile(const std::string& path) : m_file(OpenForAppending(path), &std::fclose) {}

void TraceFile::BeginRequest(const std::string& url) { Line("==== request " + UtcNow() + " " + url); }

void TraceFile::BeginReply() { Line("==== reply " + UtcNow()); }

void TraceFile::Note(const std::string& text) { Line("==== " + text); }

void TraceFile::Append(const char* data, size_t size) {
    if (m_file) Check(std::fwrite(data, 1, size, m_file.get()) == size);
}

void TraceFile::Line(const std::string& text) {
    if (!m_file) return;
    Check(std::fputc('\n', m_file.get()) != EOF);
    Check(std::fputs(text.c_str(), m_file.get()) != EOF);
    Check(std::fputc('\n', m_file.get()) != EOF);
}

void TraceFile::Check(bool succeeded) {
    if (!succeeded && m_error == 0) m_error = errno != 0 ? errno : EIO;
}

int TraceFile::Close() {
    if (m_file) {
        errno = 0;
        Check(std::fclose(m_file.release()) == 0);
    }
    return m_error;
}

}  // namespace velt
