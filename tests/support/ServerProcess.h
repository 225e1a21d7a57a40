// Echo servers that tests run as separate processes on loopback: the project's reference
// server and PHP's SoapServer, an independent peer. Stopped when the object goes.
#pragma once

#include <sys/types.h>

#include <memory>
#include <string>
#include <vector>

class ServerProcess {
public:
    // Strict holds the project's clients to the wire forms; Soap11 serves what any SOAP 1.1
    // client may send.
    enum class Rules { Strict, Soap11 };

    // The reference server on a free port; `extraArgs` are added to its command line.
    // Null when it did not come up.
    static std::unique_ptr<ServerProcess> StartReferenceServer(const std::vector<std::string>& extraArgs = {},
                                                               Rules rules = Rules::Strict);
    // PHP's built-in web server running the project's SoapServer peer on a free port.
    static std::unique_ptr<ServerProcess> StartPhpPeer();

    ~ServerProcess();
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;

    const std::string& host() const { return m_host; }
    const std::string& port() const { return m_port; }
    pid_t pid() const { return m_pid; }

private:
    ServerProcess(pid_t pid, std::string port) : m_pid(pid), m_host("127.0.0.1"), m_port(std::move(port)) {}

    pid_t m_pid;
    std::string m_host;
    std::string m_port;
};

// A loopback port on which nothing listens (it was free a moment ago).
std::string UnusedLoopbackPort();
