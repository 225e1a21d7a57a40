/*
 * Starts echo servers as child processes and hands out an object only once the server can be
 * reached. The reference server chooses its own port and prints it, so reading its first line
 * gives both the port and the sign that it is ready. PHP is given a port chosen beforehand, which
 * is polled until it accepts. A start that fails gives null, and the object's end stops the
 * process.
 */
#include "ServerProcess.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>

namespace velt::test {
namespace {

using Clock = ChildProcess::Clock;
constexpr auto kStartLimit = std::chrono::seconds(20);
constexpr auto kStopLimit = std::chrono::seconds(5);

bool Accepts(const std::string& port) {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(std::stoi(port)));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bool connected = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    close(fd);
    return connected;
}

}  // namespace

std::string AnnouncedPort(const std::string& line) {
    const std::string prefix = "listening on http://";
    const size_t end = line.find('\n');
    const size_t colon = line.rfind(':', end);
    if (line.rfind(prefix, 0) != 0 || end == std::string::npos || colon == std::string::npos || colon < prefix.size())
        return "";
    return line.substr(colon + 1, end - colon - 1);
}

std::string ServerProcess::ReferenceServerProgram() {
    const char* program = std::getenv("VELT_ECHO_SERVER_UNDER_TEST");
    // A variable set to the empty string counts as unset.
    return program && *program ? program : VELT_ECHO_SERVER;
}

std::unique_ptr<ServerProcess> ServerProcess::StartReferenceServer(const std::vector<std::string>& extraArgs,
                                                                   Rules rules) {
    const std::string program = ReferenceServerProgram();
    // Port 0 lets the kernel pick a free port, so parallel runs do not collide and the announced
    // line is the only source of the number.
    std::vector<std::string> argv{program, "--listen", "127.0.0.1:0"};
    if (rules == Rules::Strict) argv.push_back("--strict");
    argv.insert(argv.end(), extraArgs.begin(), extraArgs.end());
    ChildProcess::Options options;
    options.captureErr = false;
    auto child = std::make_unique<ChildProcess>(program, argv, options);
    if (!child->started() || !child->ReadLine(Clock::now() + kStartLimit)) return nullptr;
    std::string port = AnnouncedPort(child->out());
    if (port.empty()) return nullptr;
    return std::unique_ptr<ServerProcess>(new ServerProcess(std::move(child), port));
}

bool ServerProcess::PhpAvailable() { return VELT_HAVE_PHP; }

std::unique_ptr<ServerProcess> ServerProcess::StartPhpPeer() {
    ChildProcess::Options options;
    options.captureOut = false;
    options.captureErr = false;
    options.searchPath = true;
    // The port is free when chosen but may be taken before PHP binds it: then PHP exits at
    // once, and another port is tried.
    for (int attempt = 0; attempt < 3; ++attempt) {
        std::string port = UnusedLoopbackPort();
        auto child =
            std::make_unique<ChildProcess>("php",
                                           std::vector<std::string>{"php", "-d", "soap.wsdl_cache_enabled=0", "-S",
                                                                    "127.0.0.1:" + port, VELT_PHP_ROUTER},
                                           options);
        if (!child->started()) return nullptr;
        // PHP announces nothing on a pipe we could wait on: its port is polled until it accepts.
        const auto deadline = Clock::now() + kStartLimit;
        while (!Accepts(port) && Clock::now() < deadline) {
            // Doubles as the pause between polls: it waits up to 50 ms, but leaves the loop at
            // once when PHP exits.
            if (child->WaitUntil(Clock::now() + std::chrono::milliseconds(50))) break;
        }
        // Must come before the last Accepts(): when another process has taken the port, that
        // process would accept the connection although PHP is gone.
        if (child->ended()) continue;
        if (Accepts(port)) return std::unique_ptr<ServerProcess>(new ServerProcess(std::move(child), port));
        return nullptr;
    }
    return nullptr;
}

ServerProcess::~ServerProcess() {
    m_child->Signal(SIGTERM);
    m_child->WaitUntil(Clock::now() + kStopLimit);  // killed by the child's own end otherwise
}

std::string UnusedLoopbackPort() {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // The port is still 0 here, so the kernel assigns one, which getsockname() then reads back.
    // The socket never listens, and closing it frees the port for the server.
    bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    close(fd);
    return std::to_string(ntohs(address.sin_port));
}

}  // namespace velt::test
