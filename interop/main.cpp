// velt-interop: runs the three echo clients against every endpoint of a file and writes the
// matrix of their verdicts, with each failure's reason and exchange.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "Endpoints.h"
#include "Report.h"
#include "Runs.h"

namespace {

using namespace interop;

constexpr int kAllCompleted = 0;
constexpr int kTrouble = 1;
constexpr int kBadEndpointsFile = 2;

// Beyond the runtime's own time-out for one call, before a client that shows no progress
// is taken for hung.
constexpr double kStallMarginSeconds = 10;

void Usage() {
    std::fprintf(stderr,
                 "usage: velt-interop ENDPOINTS.txt [-o DIR] [-j N]\n"
                 "  ENDPOINTS.txt  one endpoint a line: NAME BASE-URL [SERVICE...]\n"
                 "                 (BASE-URL http://host:port; SERVICE echocore, echonest, echoflat\n"
                 "                 or baseDL, groupBDL, cgroupB; none: all three)\n"
                 "  -o DIR         where the report goes (default velt-interop-report)\n"
                 "  -j N           endpoints tested at the same time (default: the number of cores)\n");
}

// VELT_TIMEOUT as the runtime reads it: seconds, fractions allowed, default 60.
double RuntimeTimeoutSeconds() {
    const char* text = std::getenv("VELT_TIMEOUT");
    if (text == nullptr) return 60;
    char* end = nullptr;
    const double seconds = std::strtod(text, &end);
    return end != text && *end == '\0' && seconds > 0 && seconds < 1e6 ? seconds : 60;
}

bool MakeDirectory(const std::string& path) { return ::mkdir(path.c_str(), 0755) == 0 || errno == EEXIST; }

std::string ProgramDirectory() {
    char path[4096];
    const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0) return ".";
    std::string self(path, static_cast<size_t>(length));
    return self.substr(0, self.rfind('/'));
}

// Installed, the clients are beside velt-interop; in the build tree, in their own folders.
std::string FindClient(const ClientInfo& client) {
    const std::string dir = ProgramDirectory();
    for (const std::string& candidate : {dir + "/" + client.name, dir + "/../" + client.buildDir + "/" + client.name})
        if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    return "";
}

bool WriteFile(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    return static_cast<bool>(out);
}

// One line per finished run; on a terminal a bar below them shows how far the whole is.
class Progress {
public:
    explicit Progress(size_t total) : m_total(total), m_terminal(::isatty(2) == 1) {}

    void Finished(const std::string& line) {
        std::lock_guard<std::mutex> lock(m_mutex);
        ++m_done;
        if (m_terminal) std::fputs("\r\033[K", stderr);
        std::fprintf(stderr, "[%zu/%zu] %s\n", m_done, m_total, line.c_str());
        if (m_terminal && m_done < m_total) {
            constexpr size_t kWidth = 30;
            const size_t filled = kWidth * m_done / m_total;
            std::fprintf(stderr, "[%s%s] %zu of %zu runs", std::string(filled, '#').c_str(),
                         std::string(kWidth - filled, '.').c_str(), m_done, m_total);
        }
        std::fflush(stderr);
    }

private:
    std::mutex m_mutex;
    size_t m_total;
    size_t m_done = 0;
    bool m_terminal;
};

std::string RunLine(const Endpoint& endpoint, const ClientInfo& client, const RunResult& run) {
    size_t ok = static_cast<size_t>(std::count_if(run.cells.begin(), run.cells.end(),
                                                  [](const Cell& cell) { return cell.verdict == Verdict::Ok; }));
    std::string line = endpoint.name + " " + client.name + ": " + std::to_string(ok) + " of " +
                       std::to_string(run.cells.size()) + " ok (" +
                       std::to_string(static_cast<long long>(run.seconds * 1000)) + " ms)";
    if (!run.completed) line += ", " + run.problem;
    return line;
}

}  // namespace

int main(int argc, char** argv) {
    std::string endpointsPath, outDir = "velt-interop-report";
    unsigned jobs = std::max(1u, std::thread::hardware_concurrency());
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if ((arg == "-o" || arg == "-j") && i + 1 < argc) {
            const std::string value = argv[++i];
            if (arg == "-o") {
                outDir = value;
            } else {
                char* end = nullptr;
                const long n = std::strtol(value.c_str(), &end, 10);
                if (end == value.c_str() || *end != '\0' || n < 1 || n > 1024) {
                    std::fprintf(stderr, "velt-interop: -j wants a number from 1 to 1024, not \"%s\"\n", value.c_str());
                    return kTrouble;
                }
                jobs = static_cast<unsigned>(n);
            }
        } else if (arg == "-h" || arg == "--help") {
            Usage();
            return kAllCompleted;
        } else if (endpointsPath.empty() && !arg.empty() && arg[0] != '-') {
            endpointsPath = arg;
        } else {
            Usage();
            return kTrouble;
        }
    }
    if (endpointsPath.empty()) {
        Usage();
        return kTrouble;
    }

    std::ifstream file(endpointsPath, std::ios::binary);
    if (!file) {
        std::fprintf(stderr, "velt-interop: %s: cannot be read\n", endpointsPath.c_str());
        return kBadEndpointsFile;
    }
    std::ostringstream text;
    text << file.rdbuf();
    std::vector<Endpoint> endpoints;
    std::string error;
    if (!ParseEndpoints(text.str(), endpoints, error)) {
        std::fprintf(stderr, "velt-interop: %s: %s\n", endpointsPath.c_str(), error.c_str());
        return kBadEndpointsFile;
    }

    std::vector<std::string> programs;
    for (const ClientInfo& client : Clients()) {
        programs.push_back(FindClient(client));
        if (programs.back().empty()) {
            std::fprintf(stderr, "velt-interop: %s not found beside velt-interop\n", client.name.c_str());
            return kTrouble;
        }
    }
    if (!MakeDirectory(outDir)) {
        std::fprintf(stderr, "velt-interop: %s: %s\n", outDir.c_str(), std::strerror(errno));
        return kTrouble;
    }
    for (const Endpoint& endpoint : endpoints) {
        bool made = MakeDirectory(outDir + "/" + endpoint.name);
        for (const ClientInfo& client : Clients())
            made = made && MakeDirectory(outDir + "/" + endpoint.name + "/" + client.name);
        if (!made) {
            std::fprintf(stderr, "velt-interop: %s/%s: %s\n", outDir.c_str(), endpoint.name.c_str(),
                         std::strerror(errno));
            return kTrouble;
        }
    }

    size_t runs = 0;
    for (const Endpoint& endpoint : endpoints)
        runs += static_cast<size_t>(std::count(endpoint.runs.begin(), endpoint.runs.end(), true));
    Progress progress(runs);
    const double stallSeconds = RuntimeTimeoutSeconds() + kStallMarginSeconds;

    Matrix matrix;
    matrix.endpoints = endpoints;
    matrix.cells.assign(endpoints.size(), std::vector<Cell>(OperationCount()));
    std::atomic<size_t> next{0};
    std::atomic<bool> allCompleted{true};
    // Endpoints in parallel; the clients of one endpoint one after the other, as a tester would.
    auto worker = [&]() {
        for (size_t e = next++; e < endpoints.size(); e = next++) {
            size_t row = 0;
            for (size_t c = 0; c < Clients().size(); ++c) {
                const ClientInfo& client = Clients()[c];
                if (endpoints[e].runs[c]) {
                    const RunResult run = RunClient(client, programs[c], endpoints[e], outDir,
                                                    endpoints[e].name + "/" + client.name, stallSeconds);
                    if (!run.completed) allCompleted = false;
                    std::copy(run.cells.begin(), run.cells.end(), matrix.cells[e].begin() + static_cast<long>(row));
                    progress.Finished(RunLine(endpoints[e], client, run));
                }
                row += client.operations.size();
            }
        }
    };
    std::vector<std::thread> workers;
    for (unsigned i = 0; i < std::min<size_t>(jobs, endpoints.size()); ++i) workers.emplace_back(worker);
    for (std::thread& thread : workers) thread.join();

    if (!WriteFile(outDir + "/report.md", MarkdownReport(matrix)) ||
        !WriteFile(outDir + "/report.html", HtmlReport(matrix))) {
        std::fprintf(stderr, "velt-interop: %s: the report could not be written\n", outDir.c_str());
        return kTrouble;
    }
    for (size_t e = 0; e < endpoints.size(); ++e) std::fprintf(stderr, "%s\n", SummaryLine(matrix, e).c_str());
    return allCompleted ? kAllCompleted : kTrouble;
}
