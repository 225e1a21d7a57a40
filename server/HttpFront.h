#pragma once

#include "EchoService.h"
#include "RequestLog.h"

#include <atomic>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace httplib {
class Server;
}

namespace velt::server {

// The HTTP side: serves each echo service at /velt/<name> (POST for SOAP, GET for its WSDL)
// on persistent HTTP/1.1 connections, from a pool of threads, with a bounded request size.
class HttpFront {
public:
    static constexpr std::size_t kMaxRequestBytes = 16 * 1024 * 1024;

    // log may be null; it must outlive the front.
    HttpFront(std::vector<std::unique_ptr<EchoService>> services, RequestLog* log);
    ~HttpFront();

    // Binds the listening socket; returns the port bound (the real one for port 0), or -1.
    int Bind(const std::string& host, int port);
    // Serves until Stop(); returns false if serving could not start.
    bool Run();
    // From any thread, also before Run() has got going.
    void Stop();

private:
    // One log line for a request a handler answered, written before the reply goes out.
    void Log(std::string_view path, std::string_view operation, std::string_view verdict);

    std::vector<std::unique_ptr<EchoService>> services_;
    RequestLog* log_;
    std::unique_ptr<httplib::Server> http_;
    std::atomic<bool> runEnded_{false};
    int listenSocket_ = -1;
};

}  // namespace velt::server
