// velt-interop: runs the three echo clients against every endpoint of a file and writes the
// matrix of their verdicts, with each call's reason, time and exchange.
#include <curl/curl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "Console.h"
#include "UtcTime.h"
#include "Endpoints.h"
#include "MachineReports.h"
#include "OutputFolder.h"
#include "Report.h"
#include "Runs.h"
#include "Version.h"
#include "Wsdl.h"

namespace {

using namespace interop;

constexpr int kAllOk = 0;
constexpr int kSomeFailed = 1;
constexpr int kUnusableInput = 2;
constexpr int kNotCarriedOut = 3;
constexpr int kInterrupted = 130;

// Beyond each call's own time-out, before a client that shows no progress is taken for hung.
constexpr double kStallMarginSeconds = 10;

std::atomic<bool> g_interrupted{false};

void OnInterrupt(int) { g_interrupted = true; }

const char kUsage[] =
    "usage: velt-interop ENDPOINTS.txt [-o DIR] [-j N] [--timeout SECONDS]\n"
    "  ENDPOINTS.txt      one server a line, '#' starts a comment:\n"
    "                       NAME BASE-URL [SERVICE...]   services at BASE-URL/velt/<service>\n"
    "                       NAME SERVICE=URL...          each service at its own URL, any path\n"
    "                     (SERVICE: baseDL, groupBDL, cgroupB or echocore, echonest, echoflat;\n"
    "                     a URL ending in ?wsdl or .wsdl, over HTTP or a local file, is read\n"
    "                     and the service called at its soap:address)\n"
    "  -o DIR             where the report goes (default velt-interop-report)\n"
    "  -j N               servers tested at the same time (default: the number of cores)\n"
    "  --timeout SECONDS  each call's limit (default 10)\n"
    "  --version          the version of velt-interop\n"
    "exit status: 0 every call ok, 1 a call failed or was not run, 2 unusable command line\n"
    "or endpoints file, 3 the run could not be carried out, 130 interrupted\n";

struct Options {
    std::string endpointsPath;
    std::string outDir = "velt-interop-report";
    unsigned jobs = std::max(1u, std::thread::hardware_concurrency());
    double timeoutSeconds = 10;
};

int Refuse(const std::string& message) {
    std::fprintf(stderr, "velt-interop: %s (see velt-interop --help)\n", message.c_str());
    return kUnusableInput;
}

// -1 when the command line is usable, else the exit status.
int ParseOptions(int argc, char** argv, Options& options) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "-h" || arg == "--help") {
            std::fputs(kUsage, stdout);
            return kAllOk;
        }
        if (arg == "--version") {
            std::printf("velt-interop %s\n", VELT_VERSION);
            return kAllOk;
        }
        if (arg == "-o" || arg == "-j" || arg == "--timeout") {
            if (i + 1 >= argc) return Refuse(arg + " wants a value");
            const std::string value = argv[++i];
            char* end = nullptr;
            if (arg == "-o") {
                if (value.empty()) return Refuse("-o wants a folder");
                options.outDir = value;
            } else if (arg == "-j") {
                const long n = std::strtol(value.c_str(), &end, 10);
                if (end == value.c_str() || *end != '\0' || n < 1 || n > 1024)
                    return Refuse("-j wants a number from 1 to 1024, not \"" + value + "\"");
                options.jobs = static_cast<unsigned>(n);
            } else {
                const double seconds = std::strtod(value.c_str(), &end);
                if (end == value.c_str() || *end != '\0' || !(seconds > 0 && seconds <= 3600))
                    return Refuse("--timeout wants seconds from 0 to 3600, not \"" + value + "\"");
                options.timeoutSeconds = seconds;
            }
        } else if (arg.size() > 1 && arg[0] == '-') {
            return Refuse("unknown option " + arg);
        } else if (!options.endpointsPath.empty()) {
            return Refuse("one endpoints file only, not also \"" + arg + "\"");
        } else {
            options.endpointsPath = arg;
        }
    }
    if (options.endpointsPath.empty()) return Refuse("no endpoints file given");
    return -1;
}

std::string ProgramDirectory() {
    char path[4096];
    const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0) return ".";
    std::string self(path, static_cast<size_t>(length));
    return self.substr(0, self.rfind('/'));
}

// The clients are beside velt-interop, installed and in the build tree alike.
std::string FindClient(const ClientInfo& client) {
    const std::string candidate = ProgramDirectory() + "/" + client.name;
    return ::access(candidate.c_str(), X_OK) == 0 ? candidate : "";
}

bool WriteFile(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    return static_cast<bool>(out);
}

std::string RunLine(const std::string& key, const ClientInfo& client, const RunResult& run) {
    size_t ok = static_cast<size_t>(std::count_if(run.cells.begin(), run.cells.end(),
                                                  [](const Cell& cell) { return cell.verdict == Verdict::Ok; }));
    std::string line = key + ": " + std::to_string(ok) + " of " + std::to_string(run.cells.size()) + " ok (" +
                       std::to_string(static_cast<long long>(run.seconds * 1000)) + " ms)";
    for (size_t i = 0; i < run.cells.size(); ++i) {
        if (run.cells[i].verdict != Verdict::Failed) continue;
        line += ", first failure " + client.operations[i] + ": " + run.cells[i].reason;
        break;
    }
    if (!run.completed) line += ", " + run.problem;
    return line;
}

void InstallInterruptHandlers() {
    struct sigaction action {};
    action.sa_handler = OnInterrupt;
    sigemptyset(&action.sa_mask);
    for (int signal : {SIGINT, SIGTERM}) sigaction(signal, &action, nullptr);
}

}  // namespace

int main(int argc, char** argv) {
    // Before any thread: the workers read WSDLs with libcurl.
    curl_global_init(CURL_GLOBAL_DEFAULT);
    Options options;
    if (const int status = ParseOptions(argc, argv, options); status >= 0) return status;

    std::ifstream file(options.endpointsPath, std::ios::binary);
    if (!file) {
        std::fprintf(stderr, "velt-interop: %s: %s\n", options.endpointsPath.c_str(), std::strerror(errno));
        return kUnusableInput;
    }
    std::ostringstream text;
    text << file.rdbuf();
    if (file.bad()) {
        std::fprintf(stderr, "velt-interop: %s: %s\n", options.endpointsPath.c_str(), std::strerror(errno));
        return kUnusableInput;
    }
    std::vector<Endpoint> endpoints;
    std::string error;
    if (!ParseEndpoints(text.str(), endpoints, error)) {
        std::fprintf(stderr, "velt-interop: %s: %s\n", options.endpointsPath.c_str(), error.c_str());
        return kUnusableInput;
    }

    std::vector<std::string> programs;
    for (const ClientInfo& client : Clients()) {
        programs.push_back(FindClient(client));
        if (programs.back().empty()) {
            std::fprintf(stderr, "velt-interop: %s not found beside velt-interop\n", client.name.c_str());
            return kNotCarriedOut;
        }
    }
    if (!PrepareOutputFolder(options.outDir, error)) {
        std::fprintf(stderr, "velt-interop: %s\n", error.c_str());
        return kNotCarriedOut;
    }
    for (const Endpoint& endpoint : endpoints) {
        for (const ClientInfo& client : Clients()) {
            const std::string dir = options.outDir + "/" + endpoint.name + "/" + client.name;
            if (::mkdir((options.outDir + "/" + endpoint.name).c_str(), 0755) != 0 && errno != EEXIST) {
                std::fprintf(stderr, "velt-interop: %s/%s: %s\n", options.outDir.c_str(), endpoint.name.c_str(),
                             std::strerror(errno));
                return kNotCarriedOut;
            }
            if (::mkdir(dir.c_str(), 0755) != 0 && errno != EEXIST) {
                std::fprintf(stderr, "velt-interop: %s: %s\n", dir.c_str(), std::strerror(errno));
                return kNotCarriedOut;
            }
        }
    }
    InstallInterruptHandlers();

    size_t runs = 0;
    for (const Endpoint& endpoint : endpoints)
        runs += static_cast<size_t>(std::count(endpoint.runs.begin(), endpoint.runs.end(), true));
    Matrix matrix;
    matrix.date = velt::UtcNow();
    matrix.version = VELT_VERSION;
    matrix.endpoints = endpoints;
    matrix.cells.assign(endpoints.size(), std::vector<Cell>(OperationCount()));
    for (size_t e = 0; e < endpoints.size(); ++e)
        for (size_t row = 0; row < OperationCount(); ++row)
            matrix.cells[e][row].reason = endpoints[e].runs[RowClients()[row]] ? "interrupted" : "not listed";

    RunSettings settings;
    settings.timeoutSeconds = options.timeoutSeconds;
    settings.stallSeconds = options.timeoutSeconds + kStallMarginSeconds;
    settings.interrupted = &g_interrupted;
    std::atomic<size_t> next{0};
    {
        Console console(runs);
        // Servers in parallel; the clients of one server one after the other, as a tester would.
        auto worker = [&]() {
            for (size_t e = next++; e < endpoints.size() && !g_interrupted; e = next++) {
                size_t row = 0;
                for (size_t c = 0; c < Clients().size(); row += Clients()[c++].operations.size()) {
                    if (!endpoints[e].runs[c] || g_interrupted) continue;
                    const ClientInfo& client = Clients()[c];
                    Target& target = matrix.endpoints[e].targets[c];
                    const std::string key = endpoints[e].name + " " + client.name;
                    RunResult run;
                    std::string why;
                    if (target.wsdl && !ResolveWsdl(target, options.timeoutSeconds, why)) {
                        run.problem = why;
                        run.cells.assign(client.operations.size(), Cell{Verdict::NotRun, why, "", 0, "", ""});
                    } else {
                        console.Started(key, client.operations.size());
                        RunSettings own = settings;
                        own.onProgress = [&](size_t done) { console.Progressed(key, done); };
                        run = RunClient(client, programs[c], target, options.outDir,
                                        endpoints[e].name + "/" + client.name, own);
                    }
                    std::copy(run.cells.begin(), run.cells.end(), matrix.cells[e].begin() + static_cast<long>(row));
                    console.Finished(key, RunLine(key, client, run));
                }
            }
        };
        std::vector<std::thread> workers;
        for (unsigned i = 0; i < std::min<size_t>(options.jobs, endpoints.size()); ++i) workers.emplace_back(worker);
        for (std::thread& thread : workers) thread.join();
    }

    if (!WriteFile(options.outDir + "/report.md", MarkdownReport(matrix)) ||
        !WriteFile(options.outDir + "/report.html", HtmlReport(matrix)) ||
        !WriteFile(options.outDir + "/report.json", JsonReport(matrix)) ||
        !WriteFile(options.outDir + "/junit.xml", JunitReport(matrix))) {
        std::fprintf(stderr, "velt-interop: %s: the report could not be written: %s\n", options.outDir.c_str(),
                     std::strerror(errno));
        return kNotCarriedOut;
    }
    bool allOk = true;
    for (size_t e = 0; e < endpoints.size(); ++e) {
        std::fprintf(stderr, "%s\n", SummaryLine(matrix, e).c_str());
        for (size_t row = 0; row < OperationCount(); ++row)
            if (endpoints[e].runs[RowClients()[row]] && matrix.cells[e][row].verdict != Verdict::Ok) allOk = false;
    }
    if (g_interrupted) return kInterrupted;
    return allOk ? kAllOk : kSomeFailed;
}
