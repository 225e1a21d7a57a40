#include "outcome/OutcomeFiles.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "message/ReasonText.h"

namespace velt {
namespace {

// The file `setting` names, or "" when it is unset, empty or cannot be opened for
// appending; then `problem` says why, unless it holds an earlier problem.
std::string UsableFile(const char* setting, std::string& problem) {
    const char* path = std::getenv(setting);
    if (path == nullptr || *path == '\0') return "";
    // Without O_NONBLOCK a FIFO nobody reads would hold the operation here for good.
    const int fd = ::open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0644);
    if (fd < 0) {
        const int error = errno;
        if (problem.empty()) problem = OutcomeFileProblem(setting, path, "opened", error);
        return "";
    }
    ::close(fd);
    return path;
}

}  // namespace

std::string OutcomeFileProblem(const char* setting, const std::string& path, const char* doing, int error) {
    return std::string(setting) + " cannot be " + doing + ": \"" + ReasonText(path, 200) +
           "\": " + std::strerror(error);
}

OutcomeFiles OutcomeFiles::FromEnvironment() {
    OutcomeFiles files;
    files.traceFile = UsableFile("VELT_TRACE", files.problem);
    files.reportFile = UsableFile("VELT_REPORT", files.problem);
    return files;
}

}  // namespace velt
