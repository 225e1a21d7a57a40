// Echo servers that tests run as separate processes on loopback: the project's reference
// server and PHP's SoapServer, an independent peer. Stopped when the object goes.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "ChildProcess.h"

namespace velt::test {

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
    // Whether PHP with its soap extension was there when the build was configured.
    static bool PhpAvailable();
    // The reference server to run: the build's own, or VELT_ECHO_SERVER_UNDER_TEST when set,
    // which runs the tests against another build of it.
    static std::string ReferenceServerProgram();

    ~ServerProcess();
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;

    const std::string& host() const { return m_host; }
    const std::string& port() const { return m_port; }
    pid_t pid() const { return m_child->pid(); }

private:
    ServerProcess(std::unique_ptr<ChildProcess> child, std::string port)
        : m_child(std::move(child)), m_host("127.0.0.1"), m_port(std::move(port)) {}

    std::unique_ptr<ChildProcess> m_child;
    std::string m_host;
    std::string m_port;
};

// The port in the "listening on http://HOST:PORT" line the reference server prints first;
// empty when `line` is not that line.
std::string AnnouncedPort(const std::string& line);

// A loopback port on which nothing listens (it was free a moment ago).
std::string UnusedLoopbackPort();

}  // namespace velt::test

// Skips the running test, with a message, when PHP is not there.
#define VELT_SKIP_WITHOUT_PHP()                     \
    if (!velt::test::ServerProcess::PhpAvailable()) \
    GTEST_SKIP() << "PHP with its soap extension was not found at configure time"
