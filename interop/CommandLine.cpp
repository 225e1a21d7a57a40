#include "CommandLine.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "Version.h"

namespace interop {
namespace {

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

}  // namespace

int Refuse(const std::string& message) {
    std::fprintf(stderr, "velt-interop: %s (see velt-interop --help)\n", message.c_str());
    return kUnusableInput;
}

int ParseCommandLine(int argc, char** argv, Options& options) {
    options.jobs = std::max(1u, std::thread::hardware_concurrency());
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
                options.reportFolder = value;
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

}  // namespace interop
