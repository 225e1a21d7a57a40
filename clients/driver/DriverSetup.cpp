#include "DriverSetup.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Interop.h"

namespace {

void PrintHelp(const char* program, const char* urlFormat, const char* operations) {
    std::printf("usage: %s [<server> <port>]\n\n", program);
    std::printf("Calls %s at\n ", operations);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    std::printf(urlFormat, "<server>", "<port>");
#pragma GCC diagnostic pop
    std::printf(
        "\nand prints one line per call, successful or failed; then waits for a key (or the end\n"
        "of standard input) and exits with 0, whatever the results.\n\n"
        "Give both server and port, or neither: with no argument, one, or three and more, it\n"
        "calls %s port %s. The port text may carry a path of the service's own before a\n"
        "'#' (9000/soap/base.php#), which ends the URL's path: the client's own is not sent.\n\n"
        "  --help  show this text\n",
        DEFAULT_HOST, DEFAULT_PORT);
}

}  // namespace

DriverTarget SetUpDriver(int argc, char** argv, const char* urlFormat, const char* operations) {
    const char* program = argc > 0 && argv[0] ? argv[0] : "";
    if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
        PrintHelp(program, urlFormat, operations);
        std::exit(0);
    }
    DriverTarget target{DEFAULT_HOST, DEFAULT_PORT, {}};
    if (argc == 3) {
        target.host = argv[1];
        target.port = argv[2];
    }
    std::printf("Usage :\n %s <server> <port>\n\n", program);
    std::printf("Sending Requests to Server http://%s:%s ........\n\n", target.host, target.port);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    int length = std::snprintf(target.url, sizeof target.url, urlFormat, target.host, target.port);
#pragma GCC diagnostic pop
    if (length < 0 || static_cast<unsigned>(length) >= sizeof target.url) target.url[0] = '\0';
    return target;
}

void WaitForKey() { std::getchar(); }
