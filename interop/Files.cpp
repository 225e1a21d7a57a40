/*
 * Moves whole files through binary streams, so line ends pass unchanged. FileText drops ReadFile's
 * result, so its callers cannot tell an unreadable file from an empty one.
 */
#include "Files.h"

#include <sys/stat.h>

#include <cerrno>
#include <fstream>
#include <sstream>

namespace interop {

bool ReadFile(const std::string& path, std::string& text) {
    // A folder opens as a file would, and reads as nothing.
    struct stat status {};
    if (::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode)) {
        errno = EISDIR;
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream read;
    read << in.rdbuf();
    // An empty file sets the fail bit of `read`, not of `in`, so it still counts as read.
    if (in.bad()) return false;
    text = read.str();
    return true;
}

std::string FileText(const std::string& path) {
    std::string text;
    ReadFile(path, text);
    return text;
}

bool WriteFile(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    // Closing flushes the buffer, so a write that fails only then still shows in the state
    // returned.
    out.close();
    return static_cast<bool>(out);
}

}  // namespace interop
