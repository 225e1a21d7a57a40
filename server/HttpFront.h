#pragma once

#include "EchoService.h"
#include "RequestLog.h"

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace velt::server {

// What the HTTP side allows a client. The defaults suit a server shared by many testers.
struct HttpLimits {
    // A kept-alive connection may wait this long for its next request.
    std::chrono::milliseconds idleTimeout = std::chrono::seconds(30);
    // From a request's first byte until its header is complete.
    std::chrono::milliseconds headerTimeout = std::chrono::seconds(10);
    // A body gets this long, plus the time its bytes take at minBodyBytesPerSecond.
    std::chrono::milliseconds bodyTimeout = std::chrono::seconds(10);
    std::size_t minBodyBytesPerSecond = 64 * 1024;
    std::size_t maxHeaderBytes = 64 * 1024;
    std::size_t maxConnections = 1000;
    std::size_t maxConnectionsPerAddress = 256;
    // Large request bodies (64 KiB and over) held at once, all connections together; beyond
    // it a large request gets 503.
    std::size_t maxBufferedBodyBytes = 256 * 1024 * 1024;
    // Large requests parsed and answered at once (small ones have two more threads); the
    // others wait without holding a thread.
    std::size_t workers = 4;
};

// The HTTP side: serves each echo service at /velt/<name> (POST for SOAP, GET for its WSDL)
// on persistent HTTP/1.1 connections. One event loop thread does all network input and
// output, so no connection holds a thread; the SOAP work runs on a small worker pool.
class HttpFront {
public:
    // The cap on a request body after any decoding, whatever its framing.
    static constexpr std::size_t kMaxRequestBytes = 16 * 1024 * 1024;

    // log may be null; it must outlive the front.
    HttpFront(std::vector<std::unique_ptr<EchoService>> services, RequestLog* log, HttpLimits limits = {});
    ~HttpFront();

    HttpFront(const HttpFront&) = delete;
    HttpFront& operator=(const HttpFront&) = delete;

    // Binds the listening socket; returns the port bound (the real one for port 0), or -1.
    int Bind(const std::string& host, int port);
    // Serves until Stop() and the stop has run its course; returns false if serving could not start.
    bool Run();
    // From any thread, also before Run(): stops accepting, answers the requests already
    // received, closes the other connections; Run() returns within a few seconds.
    void Stop();

    class Impl;

private:
    std::unique_ptr<Impl> m_impl;
};

}  // namespace velt::server
