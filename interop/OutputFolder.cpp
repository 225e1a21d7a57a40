/*
 * Prepares the folder a report goes into: creates it, deletes an earlier report's files and server
 * folders, then tries to write a file in it. A subfolder counts as a server's by its content, not
 * its name: IsServerFolder compares the entries in it with the client names.
 */
#include "OutputFolder.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "Endpoints.h"

namespace interop {
namespace {

namespace fs = std::filesystem;

// A folder velt-interop made for a server: client folders only.
bool IsServerFolder(const fs::path& path) {
    std::error_code error;
    if (!fs::is_directory(path, error)) return false;
    // Stays false for an empty folder, which is therefore kept.
    bool any = false;
    for (const fs::directory_entry& entry : fs::directory_iterator(path, error)) {
        bool client = false;
        for (const ClientInfo& info : Clients()) client = client || entry.path().filename() == info.name;
        if (!client || !entry.is_directory()) return false;
        any = true;
    }
    return any && !error;
}

}  // namespace

bool PrepareOutputFolder(const std::string& dir, std::string& error) {
    std::error_code code;
    fs::create_directories(dir, code);
    if (code || !fs::is_directory(dir)) {
        error = dir + ": " + (code ? code.message() : "not a folder");
        return false;
    }
    // Only what a report is made of goes: a folder given by mistake loses nothing else.
    for (const char* file : {"report.md", "report.html", "report.json", "junit.xml"}) fs::remove(fs::path(dir) / file, code);
    // Collected first, since it is unspecified whether a directory walk still sees entries deleted
    // while it runs.
    std::vector<fs::path> stale;
    for (const fs::directory_entry& entry : fs::directory_iterator(dir, code))
        if (IsServerFolder(entry.path())) stale.push_back(entry.path());
    for (const fs::path& folder : stale) fs::remove_all(folder, code);
    const fs::path probe = fs::path(dir) / ".velt-interop-probe";
    // The temporary stream is closed at the end of this statement, before the probe file is
    // removed.
    const bool writable = static_cast<bool>(std::ofstream(probe));
    fs::remove(probe, code);
    if (!writable) {
        error = dir + ": " + std::string(std::strerror(errno));
        return false;
    }
    return true;
}

}  // namespace interop
