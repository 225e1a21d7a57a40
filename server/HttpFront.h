// The server's HTTP side: the listener and the event loops that serve the echo services.
#pragma once

#include "EchoService.h"
#include "HttpLimits.h"
#include "RequestLog.h"

#include <memory>
#include <string>
#include <vector>

namespace velt::server {

// The HTTP side: serves each echo service at /velt/<name> (POST for SOAP, GET for its WSDL)
// on persistent HTTP/1.1 connections. A listener thread admits the connections; a few event
// loop threads share them and do all network input and output, so no connection holds a
// thread; each answers the small requests it reads, and large ones, and those of an address
// whose requests have lately been costly, go to a pool of workers (one per CPU, 4 to 8) that takes the
// addresses in turn.
class HttpFront {
public:
    // log may be null; it must outlive the front.
    HttpFront(std::vector<std::unique_ptr<EchoService>> services, RequestLog* log, HttpLimits limits = {});
    ~HttpFront();

    HttpFront(const HttpFront&) = delete;
    HttpFront& operator=(const HttpFront&) = delete;

    // Binds the listening socket; returns the port bound (the real one for port 0), or -1
    // with the system's reason in *whyNot when it is given.
    int Bind(const std::string& host, int port, std::string* whyNot = nullptr);
    // Serves until Stop() and the stop has run its course; returns false if serving could not start.
    bool Run();
    // From any thread, also before Run(): stops accepting, answers the requests already
    // received, closes the other connections; Run() returns within a few seconds.
    void Stop();
    // Has SIGINT and SIGTERM Stop() the front, from now on: one that comes before Run() is
    // acted on when it starts.
    void StopOnSignals();

private:
    class Impl;

    std::unique_ptr<Impl> m_impl;
};

}  // namespace velt::server
