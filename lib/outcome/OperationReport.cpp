#include "outcome/OperationReport.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "JsonText.h"
#include "outcome/TraceFile.h"

namespace velt {
namespace {

void AppendField(std::string& out, const char* name, const std::string& value) {
    if (out.size() > 1) out += ',';
    AppendJsonString(out, name);
    out += ':';
    AppendJsonString(out, value);
}

void AppendNumber(std::string& out, const char* name, long long value) {
    out += ',';
    AppendJsonString(out, name);
    out += ':' + std::to_string(value);
}

}  // namespace

int TraceVerdict(const OperationOutcome& outcome, const std::string& tracePath) {
    if (tracePath.empty()) return 0;
    TraceFile trace(tracePath);
    if (!trace.IsOpen()) return errno;
    trace.Note("verdict " + outcome.operation + (outcome.ok ? ": ok" : ": failed: " + outcome.reason));
    return trace.Close();
}

std::string ReportLine(const OperationOutcome& outcome) {
    std::string line = "{";
    AppendField(line, "operation", outcome.operation);
    AppendField(line, "soapAction", outcome.soapAction);
    AppendField(line, "endpoint", outcome.endpoint);
    AppendField(line, "verdict", outcome.ok ? "ok" : "failed");
    AppendField(line, "reason", outcome.reason);
    AppendNumber(line, "milliseconds", outcome.milliseconds);
    AppendNumber(line, "requestBytes", static_cast<long long>(outcome.requestBytes));
    AppendNumber(line, "replyBytes", static_cast<long long>(outcome.replyBytes));
    return line + "}\n";
}

int AppendReport(const OperationOutcome& outcome, const std::string& reportPath) {
    if (reportPath.empty()) return 0;
    return AppendWholeLine(reportPath, ReportLine(outcome));
}

int AppendWholeLine(const std::string& path, const std::string& line) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return errno;
    ssize_t written;
    do {
        written = ::write(fd, line.data(), line.size());
    } while (written < 0 && errno == EINTR);
    // A short write sets no errno: the file ran into a limit (its size, the disk's room).
    const int error = written < 0 ? errno : ENOSPC;
    bool whole = written == static_cast<ssize_t>(line.size());
    if (!whole && written > 0) {
        // With O_APPEND the offset is now the end of what this write put there.
        const off_t end = ::lseek(fd, 0, SEEK_CUR);
        if (end >= written && ::ftruncate(fd, end - written) != 0) {
            // Nothing more can be done: the file keeps a partial line.
        }
    }
    ::close(fd);
    return whole ? 0 : error;
}

}  // namespace velt
