#include "outcome/TraceFile.h"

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
    if (m_file) std::fwrite(data, 1, size, m_file.get());
}

void TraceFile::Line(const std::string& text) {
    if (!m_file) return;
    std::fputc('\n', m_file.get());
    std::fputs(text.c_str(), m_file.get());
    std::fputc('\n', m_file.get());
}

}  // namespace velt
