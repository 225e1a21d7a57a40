/*
 * Turns the server's arguments into ServerOptions and supplies the usage text. The main loop
 * splits each argument into an option and its value, deals with the flags first, and hands numbers
 * and addresses to small parsers that store a result only when the whole text is valid. Fields
 * without an option on the line keep the defaults they came with, and a repeated option takes its
 * last value. Parsing stops at the first bad argument, with the options before it already stored,
 * so a caller has to go by the returned bool.
 */
#include "CommandLine.h"

#include <cmath>
#include <cstdlib>
#include <string_view>

namespace velt::server {
namespace {

// "127.0.0.1:8080", "localhost:0", "[::1]:8080".
bool ParseListenAddress(const std::string& text, ServerOptions& options) {
    // The last colon is the one before the port, which leaves the colons of an IPv6 host alone:
    // "[::1]:8080" splits into "[::1]" and "8080".
    const std::size_t colon = text.rfind(':');
    // Neither part may be empty, and the port has at most five characters, so the sum below stays
    // at 99999 or less and cannot overflow before its range is checked.
    if (colon == std::string::npos || colon == 0 || colon + 1 == text.size() || text.size() - colon - 1 > 5)
        return false;
    std::string host = text.substr(0, colon);
    if (host.front() == '[') {
        // Needs both brackets and at least one character between them; the host is stored without
        // the brackets.
        if (host.size() < 3 || host.back() != ']') return false;
        host = host.substr(1, host.size() - 2);
    }
    int port = 0;
    for (char c : text.substr(colon + 1)) {
        if (c < '0' || c > '9') return false;
        port = port * 10 + (c - '0');
    }
    if (port > 65535) return false;
    options.host = host;
    options.port = port;
    return true;
}

bool ParseWholeNumber(const std::string& text, int least, int most, int& number) {
    // Nine digits make at most 999999999, which fits in a 32-bit int, so the loop cannot overflow.
    // A sign or a space fails the digit test.
    if (text.empty() || text.size() > 9) return false;
    int value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
    }
    if (value < least || value > most) return false;
    number = value;
    return true;
}

// Fractions allowed ("0.05"), from a millisecond to a day.
bool ParseFractionalSeconds(const std::string& text, double& seconds) {
    // Filtered before strtod, which by itself would also take leading spaces, signs, exponents,
    // hexadecimal and "inf".
    if (text.empty() || text.size() > 16 || text.find_first_not_of("0123456789.") != std::string::npos) return false;
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    // The number must use up the whole text: "1.2.3" stops at its second point and "." converts
    // nothing, so both are refused.
    if (end != text.c_str() + text.size() || !std::isfinite(value) || value < 0.001 || value > 86400) return false;
    seconds = value;
    return true;
}

}  // namespace

bool ParseCommandLine(int argc, const char* const* argv, ServerOptions& options, std::string& error) {
    for (int i = 1; i < argc; ++i) {
        std::string argument = argv[i];
        std::string value;
        bool hasValue = false;
        const std::size_t equals = argument.find('=');
        // Splits at the first equals sign only, so "--log=a=b" names the file "a=b". An argument
        // without the two dashes is left whole.
        if (argument.rfind("--", 0) == 0 && equals != std::string::npos) {
            value = argument.substr(equals + 1);
            argument.resize(equals);
            hasValue = true;
        }
        if (argument == "--help" || argument == "-h") {
            // Reading goes on after this, so a bad argument later on the line still makes the call
            // fail.
            options.help = true;
            continue;
        }
        // With a value attached, as in "--version=1", a flag is not matched here and ends up as an
        // unknown option.
        if (argument == "--version" && !hasValue) {
            options.version = true;
            continue;
        }
        if (argument == "--strict" && !hasValue) {
            options.strict = true;
            continue;
        }
        // Comes before the search for a value, so that a misspelt option at the end of the line is
        // reported as unknown and not as lacking a value. It also leaves --listen as the one
        // option that can reach the last branch below.
        if (argument != "--listen" && argument != "--log" && argument != "--idle-timeout" &&
            argument != "--request-timeout" && argument != "--spin-microseconds") {
            error = "unknown option " + argument;
            return false;
        }
        // An option written as "--log=" has a value, an empty one, and does not take the next
        // argument. Otherwise the next argument is taken as it stands, even if it looks like an
        // option: "--log --strict" logs to a file named "--strict".
        if (!hasValue) {
            if (i + 1 == argc) {
                error = argument + " needs a value";
                return false;
            }
            value = argv[++i];
        }
        if (argument == "--log") {
            if (value.empty()) {
                error = "--log needs a file name";
                return false;
            }
            options.logFile = value;
        } else if (argument == "--idle-timeout") {
            if (!ParseWholeNumber(value, 1, 86400, options.idleTimeoutSeconds)) {
                error = "--idle-timeout takes whole seconds from 1 to 86400, not \"" + value + "\"";
                return false;
            }
        } else if (argument == "--request-timeout") {
            if (!ParseFractionalSeconds(value, options.requestTimeoutSeconds)) {
                error = "--request-timeout takes seconds from 0.001 to 86400, not \"" + value + "\"";
                return false;
            }
        } else if (argument == "--spin-microseconds") {
            if (!ParseWholeNumber(value, 0, 1000000, options.spinMicroseconds)) {
                error = "--spin-microseconds takes whole microseconds from 0 to 1000000, not \"" + value + "\"";
                return false;
            }
        } else if (!ParseListenAddress(value, options)) {
            error = "--listen takes ADDR:PORT, not \"" + value + "\"";
            return false;
        }
    }
    return true;
}

// The defaults and limits in this text are written out by hand: a change to ServerOptions or to
// the ranges checked above has to be repeated here.
std::string UsageText(const std::string& programName) {
    return "usage: " + programName +
           " [--listen ADDR:PORT] [--log FILE] [--idle-timeout SECONDS] [--request-timeout SECONDS]\n"
           "       [--spin-microseconds N] [--strict] [--version] [--help]\n"
           "\n"
           "Reference echo server of the interop services /velt/baseDL, /velt/groupBDL\n"
           "(document/literal) and /velt/cgroupB (rpc/encoded). Requests that do not match\n"
           "the service descriptions get a SOAP Fault.\n"
           "\n"
           "  --listen ADDR:PORT  address to listen on (default 127.0.0.1:8080; port 0 picks a free port)\n"
           "  --log FILE          append one line per request (\"-\": standard output): time (UTC),\n"
           "                      client ADDR:PORT, HTTP status, milliseconds taken, path,\n"
           "                      operation, verdict\n"
           "  --idle-timeout SECONDS\n"
           "                      close a kept-alive connection idle this long (default 30); idle\n"
           "                      connections are also the first closed when the server is full\n"
           "  --request-timeout SECONDS\n"
           "                      how long one request's SOAP work may take (default 10; fractions\n"
           "                      allowed); past it the request gets a Fault that says so\n"
           "  --spin-microseconds N\n"
           "                      how long a network thread with nothing to do looks again before\n"
           "                      it sleeps (default 50): a kept-alive client's next request is\n"
           "                      then answered sooner, for a little CPU; 0 sleeps at once\n"
           "  --strict            accept only the project's own wire forms: xsi:type on every\n"
           "                      rpc/encoded value, SOAP-ENV:encodingStyle declared, parameters\n"
           "                      in order, the exact SOAPAction. Without it, whatever SOAP 1.1\n"
           "                      allows: types and encoding taken from the WSDL, parameters\n"
           "                      found by name, an empty or absent SOAPAction; a value whose\n"
           "                      xsi:type contradicts the WSDL is refused in both modes\n"
           "  --version           print the version\n"
           "  --help              show this text\n"
           "\n"
           "Prints \"listening on http://ADDR:PORT\" once ready; SIGINT or SIGTERM stops it.\n";
}

}  // namespace velt::server
