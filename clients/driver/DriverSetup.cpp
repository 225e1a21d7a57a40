#include "DriverSetup.h"

#include <cstdio>

#include "Interop.h"

DriverTarget SetUpDriver(int argc, char** argv, const char* urlFormat) {
    DriverTarget target{DEFAULT_HOST, DEFAULT_PORT, {}};
    if (argc == 3) {
        target.host = argv[1];
        target.port = argv[2];
    }
    std::printf("Usage :\n %s <server> <port>\n\n", argc > 0 && argv[0] ? argv[0] : "");
    std::printf("Sending Requests to Server http://%s:%s ........\n\n", target.host, target.port);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    int length = std::snprintf(target.url, sizeof target.url, urlFormat, target.host, target.port);
#pragma GCC diagnostic pop
    if (length < 0 || static_cast<unsigned>(length) >= sizeof target.url) target.url[0] = '\0';
    return target;
}

void WaitForKey() { std::getchar(); }
