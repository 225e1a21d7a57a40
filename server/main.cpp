// velt-echo-server: the reference echo server of the three interop services.

#include "CommandLine.h"
#include "EchoServices.h"
#include "HttpFront.h"
#include "RequestLog.h"
#include "SchemaValidator.h"
#include "Version.h"

#include <sys/resource.h>
#ifdef VELT_TCMALLOC
#include "IdleMemoryRelease.h"
#endif

#include <csignal>
#include <cstdio>
#include <exception>
#include <memory>

int main(int argc, char** argv) {
    using namespace velt::server;
    ServerOptions options;
    std::string error;
    if (!ParseCommandLine(argc, argv, options, error)) {
        std::fprintf(stderr, "%s\n%s", error.c_str(), UsageText(argv[0]).c_str());
        return 2;
    }
    if (options.help) {
        std::fputs(UsageText(argv[0]).c_str(), stdout);
        return 0;
    }
    if (options.version) {
        std::printf("velt-echo-server %s\n", VELT_VERSION);
        return 0;
    }
    std::signal(SIGPIPE, SIG_IGN);
#ifdef VELT_TCMALLOC
    // Request bodies and their trees can be large and are short-lived: their memory is reused
    // while requests come and goes back to the system once it lies unused.
    const IdleMemoryRelease memoryRelease;
#endif
    // One descriptor per connection: allow as many as the system lets us.
    rlimit files{};
    if (getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max) {
        files.rlim_cur = files.rlim_max;
        setrlimit(RLIMIT_NOFILE, &files);
    }

    try {
        RestrictXmlLoadingToEmbeddedSchemas();
        std::unique_ptr<RequestLog> log;
        if (!options.logFile.empty()) log = std::make_unique<RequestLog>(options.logFile);
        HttpLimits limits;
        limits.idleTimeout = std::chrono::seconds(options.idleTimeoutSeconds);
        limits.requestTimeout = std::chrono::duration_cast<RequestDeadline::Clock::duration>(
            std::chrono::duration<double>(options.requestTimeoutSeconds));
        limits.spinBeforeSleep = std::chrono::microseconds(options.spinMicroseconds);
        if (getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur != RLIM_INFINITY &&
            files.rlim_cur < limits.maxConnections + 64)
            limits.maxConnections = files.rlim_cur > 128 ? files.rlim_cur - 64 : 64;
        HttpFront front(MakeEchoServices(options.strict ? RequestRules::Strict : RequestRules::Soap11), log.get(),
                        limits);
        front.StopOnSignals();

        std::string whyNot;
        const int port = front.Bind(options.host, options.port, &whyNot);
        if (port < 0) {
            std::fprintf(stderr, "cannot listen on %s:%d: %s\n", options.host.c_str(), options.port, whyNot.c_str());
            return 1;
        }
        const bool ipv6 = options.host.find(':') != std::string::npos;
        std::printf("listening on http://%s%s%s:%d\n", ipv6 ? "[" : "", options.host.c_str(), ipv6 ? "]" : "", port);
        std::fflush(stdout);
        if (!front.Run()) {
            std::fprintf(stderr, "serving failed\n");
            return 1;
        }
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "%s\n", failure.what());
        return 1;
    }
    return 0;
}
