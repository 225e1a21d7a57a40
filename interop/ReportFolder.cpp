#include "ReportFolder.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "Files.h"
#include "ReportData.h"
#include "ReportPages.h"

namespace interop {
namespace {

namespace fs = std::filesystem;

// The report files on top of the folder, each with its writer and what its first lines
// always hold.
struct ReportFile {
    const char* name;
    std::string (*writer)(const Matrix&);
    const char* mark;
};
const ReportFile kReportFiles[] = {{"report.md", MarkdownReport, "# Interop report\n"},
                                   {"report.html", HtmlReport, "<title>Interop report</title>"},
                                   {"report.json", JsonReport, "\"servers\":["},
                                   {"junit.xml", JunitReport, "<testsuites name=\"velt-interop\""}};

// A file at the place of a report file that an earlier report did not write: the user's.
bool IsUsersFile(const fs::path& path, const ReportFile& file) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::string start(512, '\0');
    in.read(&start[0], static_cast<std::streamsize>(start.size()));
    start.resize(static_cast<size_t>(in.gcount()));
    return start.find(file.mark) == std::string::npos;
}

// A file a client's run leaves in its folder (see RunClient).
bool IsRunFile(const fs::directory_entry& entry, const ClientInfo& client) {
    std::error_code error;
    if (!entry.is_regular_file(error)) return false;
    const std::string name = entry.path().filename().string();
    for (const char* kept : {"trace.txt", "report.jsonl", "output.txt"})
        if (name == kept) return true;
    for (const std::string& operation : client.operations)
        if (name == operation + ".txt") return true;
    return false;
}

// A folder velt-interop made for a client: the files of its runs only.
bool IsClientFolder(const fs::directory_entry& entry) {
    std::error_code error;
    if (!entry.is_directory(error)) return false;
    const auto client = std::find_if(Clients().begin(), Clients().end(),
                                     [&](const ClientInfo& info) { return entry.path().filename() == info.name; });
    if (client == Clients().end()) return false;
    for (const fs::directory_entry& file : fs::directory_iterator(entry.path(), error))
        if (!IsRunFile(file, *client)) return false;
    return !error;
}

// A folder velt-interop made for a server: client folders only, so that a folder of the
// user's that happens to be named as a server is left alone.
bool IsServerFolder(const fs::path& path) {
    std::error_code error;
    if (!fs::is_directory(path, error)) return false;
    bool any = false;
    for (const fs::directory_entry& entry : fs::directory_iterator(path, error)) {
        if (!IsClientFolder(entry)) return false;
        any = true;
    }
    return any && !error;
}

}  // namespace

bool PrepareReportFolder(const std::string& dir, const std::vector<Endpoint>& endpoints, std::string& error) {
    std::error_code code;
    fs::create_directories(dir, code);
    if (code || !fs::is_directory(dir)) {
        error = dir + ": " + (code ? code.message() : "not a folder");
        return false;
    }
    // Only what a report is made of goes: a folder given by mistake loses nothing else.
    for (const ReportFile& file : kReportFiles) {
        const fs::path path = fs::path(dir) / file.name;
        if (IsUsersFile(path, file)) {
            error = path.string() + ": not a file of a report of velt-interop; give -o a folder of its own";
            return false;
        }
    }
    for (const ReportFile& file : kReportFiles) fs::remove(fs::path(dir) / file.name, code);
    std::vector<fs::path> stale;
    for (const fs::directory_entry& entry : fs::directory_iterator(dir, code))
        if (IsServerFolder(entry.path())) stale.push_back(entry.path());
    for (const fs::path& folder : stale) fs::remove_all(folder, code);
    const fs::path probe = fs::path(dir) / ".velt-interop-probe";
    const bool writable = static_cast<bool>(std::ofstream(probe));
    fs::remove(probe, code);
    if (!writable) {
        error = dir + ": " + std::string(std::strerror(errno));
        return false;
    }
    for (const Endpoint& endpoint : endpoints) {
        for (const ClientInfo& client : Clients()) {
            const fs::path folder = fs::path(dir) / endpoint.name / client.name;
            fs::create_directories(folder, code);
            if (code) {
                error = folder.string() + ": " + code.message();
                return false;
            }
        }
    }
    return true;
}

bool WriteReportFiles(const std::string& dir, const Matrix& matrix, std::string& error) {
    for (const ReportFile& file : kReportFiles) {
        if (!WriteFile(dir + "/" + file.name, file.writer(matrix))) {
            error = dir + ": the report could not be written: " + std::strerror(errno);
            return false;
        }
    }
    return true;
}

}  // namespace interop
