// The reference server's command line: its options and the usage text.
#pragma once

#include <string>

namespace velt::server {

struct ServerOptions {
    std::string host = "127.0.0.1";
    int port = 8080;                    // 0 picks a free port
    std::string logFile;                // empty: no request log; "-": standard output
    int idleTimeoutSeconds = 30;        // how long a kept-alive connection may wait for its next request
    double requestTimeoutSeconds = 10;  // how long one request's SOAP work may take
    int spinMicroseconds = 50;          // how long an idle loop looks again before it sleeps; 0: never
    bool help = false;
    bool version = false;
    bool strict = false;  // only the forms the project's own clients write
};

// Parses --listen ADDR:PORT, --log FILE, --idle-timeout SECONDS, --request-timeout SECONDS,
// --spin-microseconds N, --strict, --version and --help (also in the --option=value form).
// Returns false and sets error on anything else.
bool ParseCommandLine(int argc, const char* const* argv, ServerOptions& options, std::string& error);

std::string UsageText(const std::string& programName);

}  // namespace velt::server
