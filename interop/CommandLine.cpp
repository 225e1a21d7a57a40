/*
 * Turns the argument words into Options in one pass from left to right, stopping at the first word
 * that cannot be used or at a request for help or version. A word is split at its equals sign if
 * it is a long option, then goes through TakeValue when TakesValue knows it, or is matched as a
 * flag or the endpoints path. Rules that involve several options wait until the pass is over,
 * since options may come in any order. Refusals go through Refuse, whose result doubles as the
 * exit status.
 */
#include "CommandLine.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "ClientTable.h"
#include "ShownText.h"
#include "Version.h"

namespace interop {
namespace {

const char kUsage[] =
    "usage: velt-interop ENDPOINTS.txt [OPTION...]\n"
    "  ENDPOINTS.txt          one server a line, '#' starts a comment; '-' reads standard input:\n"
    "                           NAME BASE-URL [SERVICE...]   services at BASE-URL/velt/<service>\n"
    "                           NAME SERVICE=URL...          each service at its own URL, any path\n"
    "                         (SERVICE: baseDL, groupBDL, cgroupB or echocore, echonest, echoflat;\n"
    "                         a URL ending in ?wsdl or .wsdl, over HTTP or a local file, is read\n"
    "                         and the service called at its soap:address)\n"
    "  -o DIR                 where the report goes (default velt-interop-report)\n"
    "  -j N                   servers tested at the same time (default: the number of cores)\n"
    "  --timeout SECONDS      each call's limit (default 10, at most 86400)\n"
    "  --junit PATH           a copy of junit.xml there too\n"
    "  --only OP[,OP...]      report these operations only\n"
    "  --skip OP[,OP...]      report all but these operations\n"
    "  --expect-failures FILE known failures, lines SERVER SERVICE OPERATION ('#' comments):\n"
    "                         reported as expected, they leave the exit status 0\n"
    "  --baseline REPORT.json an earlier run's report.json: what went from ok to failed\n"
    "                         (regressions) and back (fixes) is named; only a regression fails\n"
    "  --quiet                no live progress: the finished lines and the totals only\n"
    "  --no-color             no colour (so too NO_COLOR, and TERM=dumb: no escapes at all)\n"
    "  --version              the version of velt-interop\n"
    "  -h, --help             this help\n"
    "Long options take their value after a blank or an equals sign (--timeout=5).\n"
    "exit status: 0 every call ok, 1 a call failed or was not run (with --baseline: a\n"
    "regression), 2 unusable command line, endpoints or known-failures file, 3 the run could\n"
    "not be carried out, 130 interrupted\n";

// The operations of "a,b,c", each one some client's; false with `why`.
bool ParseOperations(const std::string& option, const std::string& list, std::vector<std::string>& operations,
                     std::string& why) {
    // For "a,b" the first turn takes "a" and sets start to 2; the second finds no comma, takes "b"
    // up to the size 3 and sets start to 4, which ends the loop. After a trailing comma, as in
    // "a,", start equals the size, so one more turn sees an empty name and refuses it.
    size_t start = 0;
    do {
        const size_t comma = std::min(list.find(',', start), list.size());
        const std::string operation = list.substr(start, comma - start);
        start = comma + 1;
        // An operation may belong to more than one client, as echoNestedArray does; one match is
        // enough here.
        const bool known = std::any_of(Rows().begin(), Rows().end(), [&](const Row& row) { return row.operation == operation; });
        if (!known) {
            why = option + ": no client calls an operation \"" + operation + "\"";
            return false;
        }
        operations.push_back(operation);
    } while (start <= list.size());
    return true;
}

// Seconds as VELT_TIMEOUT takes them: more than 0, at most a day.
bool ParseSeconds(const std::string& option, const std::string& text, double& seconds, std::string& why) {
    // strtod reports a value too large or too small through errno alone, so errno has to be
    // cleared first to tell a new ERANGE from an old one.
    char* end = nullptr;
    errno = 0;
    const double value = std::strtod(text.c_str(), &end);
    // Nothing read, or something left over as in "5s", is no number. NaN is caught here too, so
    // that it gets this message and not the one about the range.
    if (end == text.c_str() || *end != '\0' || std::isnan(value)) {
        why = option + " is not a number of seconds: \"" + text + "\"";
        return false;
    }
    // An "inf" is read without ERANGE, but the upper limit stops it.
    if (errno == ERANGE || !(value > 0) || value > 86400) {
        why = option + " is out of range: \"" + text + "\" (it takes more than 0 and at most 86400 seconds)";
        return false;
    }
    seconds = value;
    return true;
}

// Sets what the option with a value says; false with `why`.
bool TakeValue(const std::string& option, const std::string& value, Options& options, std::string& why) {
    // Both "--junit=" and an empty word after "--junit" end here, so the branches below can count
    // on a value that is not empty.
    if (value.empty()) {
        why = option + " wants a value";
        return false;
    }
    if (option == "-o") {
        options.reportFolder = value;
    } else if (option == "-j") {
        char* end = nullptr;
        const long n = std::strtol(value.c_str(), &end, 10);
        // On overflow strtol gives the largest or smallest long, which this range refuses as well,
        // so errno need not be looked at. The limit also keeps the cast to unsigned exact.
        if (end == value.c_str() || *end != '\0' || n < 1 || n > 1024) {
            why = "-j wants a number from 1 to 1024, not \"" + value + "\"";
            return false;
        }
        options.jobs = static_cast<unsigned>(n);
    } else if (option == "--timeout") {
        return ParseSeconds(option, value, options.timeoutSeconds, why);
    } else if (option == "--junit") {
        options.junitPath = value;
    } else if (option == "--only") {
        return ParseOperations(option, value, options.only, why);
    } else if (option == "--skip") {
        return ParseOperations(option, value, options.skip, why);
    } else if (option == "--expect-failures") {
        options.expectedFailures = value;
    } else {
        // What is left is --baseline. An option added to TakesValue needs its own branch above, or
        // its value would land here.
        options.baseline = value;
    }
    return true;
}

bool TakesValue(const std::string& option) {
    for (const char* name : {"-o", "-j", "--timeout", "--junit", "--only", "--skip", "--expect-failures", "--baseline"})
        if (option == name) return true;
    return false;
}

}  // namespace

// The message may quote words of the command line or of an input file, so it goes through
// ShownText before it is printed.
int Refuse(const std::string& message) {
    std::fprintf(stderr, "velt-interop: %s (see velt-interop --help)\n", ShownText(message).c_str());
    return kUnusableInput;
}

int ParseCommandLine(int argc, char** argv, Options& options) {
    // hardware_concurrency may answer 0 when it cannot tell; at least one job must remain. A later
    // -j overrides this.
    options.jobs = std::max(1u, std::thread::hardware_concurrency());
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        std::string option = arg, value;
        bool joined = false;
        const size_t equals = arg.find('=');
        // Short options are not split, so "-j=4" stays one word and is refused as unknown, and an
        // endpoints path may contain an equals sign.
        if (arg.rfind("--", 0) == 0 && equals != std::string::npos) {
            option = arg.substr(0, equals);
            value = arg.substr(equals + 1);
            joined = true;
        }
        if (arg == "-h" || arg == "--help") {
            std::fputs(kUsage, stdout);
            return kAllOk;
        }
        if (arg == "--version") {
            std::printf("velt-interop %s\n", VELT_VERSION);
            return kAllOk;
        }
        if (TakesValue(option)) {
            if (!joined) {
                if (i + 1 >= argc) return Refuse(option + " wants a value");
                // The next word is taken as the value whatever it looks like, and the extra step
                // of i keeps it from being read as an option itself.
                value = argv[++i];
            }
            std::string why;
            if (!TakeValue(option, value, options, why)) return Refuse(why);
        } else if (joined) {
            return Refuse(option + " takes no value");
        } else if (arg == "--quiet") {
            options.quiet = true;
        } else if (arg == "--no-color") {
            // A lone "-" has size 1, so it passes on to become the endpoints path, meaning
            // standard input.
            options.noColor = true;
        } else if (arg.size() > 1 && arg[0] == '-') {
            return Refuse("unknown option " + arg);
        } else if (!options.endpointsPath.empty()) {
            return Refuse("one endpoints file only, not also \"" + arg + "\"");
        } else {
            options.endpointsPath = arg;
        }
    }
    if (options.endpointsPath.empty()) return Refuse("no endpoints file given");
    if (!options.only.empty() && !options.skip.empty()) return Refuse("--only and --skip do not go together");
    // Standard input can be read through once, so only one of the two lists may come from it.
    if (options.endpointsPath == "-" && options.expectedFailures == "-")
        return Refuse("the endpoints and --expect-failures cannot both be read from standard input");
    return -1;
}

}  // namespace interop
