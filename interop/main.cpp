// velt-interop: runs the three echo clients against every endpoint of a file and writes the
// matrix of their verdicts, with each call's reason, time and exchange.
#include <curl/curl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "CommandLine.h"
#include "Files.h"
#include "Matrix.h"
#include "ReportFolder.h"
#include "Schedule.h"
#include "UtcTime.h"
#include "Version.h"

namespace {

using namespace interop;

// Beyond each call's own time-out, before a client that shows no progress is taken for hung.
constexpr double kStallMarginSeconds = 10;

std::atomic<bool> g_interrupted{false};

void OnInterrupt(int) { g_interrupted = true; }

void InstallInterruptHandlers() {
    struct sigaction action {};
    action.sa_handler = OnInterrupt;
    sigemptyset(&action.sa_mask);
    for (int signal : {SIGINT, SIGTERM}) sigaction(signal, &action, nullptr);
}

bool ReadEndpoints(const std::string& path, std::vector<Endpoint>& endpoints) {
    std::string text, error;
    if (!ReadFile(path, text)) {
        std::fprintf(stderr, "velt-interop: %s: %s\n", path.c_str(), std::strerror(errno));
        return false;
    }
    if (!ParseEndpoints(text, endpoints, error)) {
        std::fprintf(stderr, "velt-interop: %s: %s\n", path.c_str(), error.c_str());
        return false;
    }
    return true;
}

std::string ProgramDirectory() {
    char path[4096];
    const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0) return ".";
    std::string self(path, static_cast<size_t>(length));
    return self.substr(0, self.rfind('/'));
}

// The clients are beside velt-interop, installed and in the build tree alike.
bool FindClients(std::vector<std::string>& programs) {
    for (const ClientInfo& client : Clients()) {
        programs.push_back(ProgramDirectory() + "/" + client.name);
        if (::access(programs.back().c_str(), X_OK) != 0) {
            std::fprintf(stderr, "velt-interop: %s not found beside velt-interop\n", client.name.c_str());
            return false;
        }
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    // Before any thread: the workers read WSDLs with libcurl.
    curl_global_init(CURL_GLOBAL_DEFAULT);
    Options options;
    if (const int status = ParseCommandLine(argc, argv, options); status >= 0) return status;
    std::vector<Endpoint> endpoints;
    if (!ReadEndpoints(options.endpointsPath, endpoints)) return kUnusableInput;
    std::vector<std::string> programs;
    if (!FindClients(programs)) return kNotCarriedOut;
    std::string error;
    if (!PrepareReportFolder(options.reportFolder, endpoints, error)) {
        std::fprintf(stderr, "velt-interop: %s\n", error.c_str());
        return kNotCarriedOut;
    }

    InstallInterruptHandlers();
    Matrix matrix = EmptyMatrix(endpoints, velt::UtcNow(), VELT_VERSION);
    RunSettings settings;
    settings.timeoutSeconds = options.timeoutSeconds;
    settings.stallSeconds = options.timeoutSeconds + kStallMarginSeconds;
    settings.interrupted = &g_interrupted;
    RunEndpoints(matrix, programs, options.reportFolder, settings, options.jobs);

    if (!WriteReportFiles(options.reportFolder, matrix, error)) {
        std::fprintf(stderr, "velt-interop: %s\n", error.c_str());
        return kNotCarriedOut;
    }
    for (size_t e = 0; e < endpoints.size(); ++e) std::fprintf(stderr, "%s\n", SummaryLine(matrix, e).c_str());
    if (g_interrupted) return kInterrupted;
    return AllOk(matrix) ? kAllOk : kSomeFailed;
}
