#include "ServerProcess.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kStartLimit = std::chrono::seconds(20);

pid_t Spawn(std::vector<std::string> argv, int stdoutFd) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    if (stdoutFd >= 0) {
        posix_spawn_file_actions_adddup2(&actions, stdoutFd, 1);
    } else {
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    }
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<char*> args;
    for (std::string& arg : argv) args.push_back(arg.data());
    args.push_back(nullptr);
    pid_t pid = -1;
    int failed = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return failed ? -1 : pid;
}

void Stop(pid_t pid) {
    kill(pid, SIGTERM);
    auto deadline = Clock::now() + std::chrono::seconds(5);
    int status;
    while (Clock::now() < deadline) {
        if (waitpid(pid, &status, WNOHANG) == pid) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
}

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

// Reads the "listening on http://HOST:PORT" line the reference server prints first.
std::string ReadAnnouncedPort(int fd) {
    std::string line;
    auto deadline = Clock::now() + kStartLimit;
    while (line.find('\n') == std::string::npos && Clock::now() < deadline) {
        pollfd ready{fd, POLLIN, 0};
        if (poll(&ready, 1, 100) <= 0) continue;
        char buffer[256];
        ssize_t got = read(fd, buffer, sizeof buffer);
        if (got <= 0) break;
        line.append(buffer, static_cast<size_t>(got));
    }
    auto colon = line.rfind(':', line.find('\n'));
    if (line.rfind("listening on http://", 0) != 0 || colon == std::string::npos) return "";
    return line.substr(colon + 1, line.find('\n') - colon - 1);
}

}  // namespace

std::unique_ptr<ServerProcess> ServerProcess::StartReferenceServer(const std::vector<std::string>& extraArgs,
                                                                   Rules rules) {
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0) return nullptr;
    std::vector<std::string> argv{VELT_ECHO_SERVER, "--listen", "127.0.0.1:0"};
    if (rules == Rules::Strict) argv.push_back("--strict");
    argv.insert(argv.end(), extraArgs.begin(), extraArgs.end());
    pid_t pid = Spawn(argv, out[1]);
    close(out[1]);
    if (pid < 0) {
        close(out[0]);
        return nullptr;
    }
    std::string port = ReadAnnouncedPort(out[0]);
    close(out[0]);  // the server writes nothing after its first line
    if (port.empty()) {
        Stop(pid);
        return nullptr;
    }
    return std::unique_ptr<ServerProcess>(new ServerProcess(pid, port));
}

std::unique_ptr<ServerProcess> ServerProcess::StartPhpPeer() {
    // The port is free when chosen but may be taken before PHP binds it: then PHP exits at
    // once, and another port is tried.
    for (int attempt = 0; attempt < 3; ++attempt) {
        std::string port = UnusedLoopbackPort();
        pid_t pid = Spawn({"php", "-d", "soap.wsdl_cache_enabled=0", "-S", "127.0.0.1:" + port, VELT_PHP_ROUTER}, -1);
        if (pid < 0) return nullptr;
        auto deadline = Clock::now() + kStartLimit;
        int status;
        bool exited = false;
        while (!Accepts(port) && !exited && Clock::now() < deadline) {
            exited = waitpid(pid, &status, WNOHANG) == pid;
            if (!exited) std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        if (exited) continue;
        if (Accepts(port)) return std::unique_ptr<ServerProcess>(new ServerProcess(pid, port));
        Stop(pid);
        return nullptr;
    }
    return nullptr;
}

ServerProcess::~ServerProcess() { Stop(m_pid); }

std::string UnusedLoopbackPort() {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    close(fd);
    return std::to_string(ntohs(address.sin_port));
}
