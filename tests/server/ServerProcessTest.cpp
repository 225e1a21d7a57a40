// The reference server's process behaviour: its ready line, a clean stop on SIGTERM and
// SIGINT, --help, bad options and the request log.

#include "ChildProcess.h"
#include "RawHttp.h"
#include "ServerProcess.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

using velt::test::ProgramResult;
using velt::test::RunProgram;
using velt::test::ServerProcess;
using velt::test::RawConnection;

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// The server started by hand, for the tests that need its process id and exit status.
class ServerUnderSignal {
public:
    // inheritIgnoredSigint: start it as a shell starts a background job, with SIGINT ignored.
    explicit ServerUnderSignal(bool inheritIgnoredSigint) {
        struct sigaction ignore {
        }, previous{};
        ignore.sa_handler = SIG_IGN;
        if (inheritIgnoredSigint) sigaction(SIGINT, &ignore, &previous);
        Spawn();
        if (inheritIgnoredSigint) sigaction(SIGINT, &previous, nullptr);
    }
    ~ServerUnderSignal() {
        if (m_pid > 0 && !m_reaped) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
        if (m_out >= 0) close(m_out);
    }

    // Everything the server wrote to stdout until it closed it or the time ran out.
    std::string ReadLine(std::chrono::seconds limit) {
        std::string text;
        const auto deadline = Clock::now() + limit;
        while (text.find('\n') == std::string::npos && Clock::now() < deadline) {
            pollfd ready{m_out, POLLIN, 0};
            if (poll(&ready, 1, 100) <= 0) continue;
            char buffer[256];
            const ssize_t got = read(m_out, buffer, sizeof buffer);
            if (got <= 0) break;
            text.append(buffer, static_cast<std::size_t>(got));
        }
        return text;
    }

    // The exit status after the signal, or -1 if it did not end in time.
    int StopWith(int signal, std::chrono::seconds limit) {
        kill(m_pid, signal);
        const auto deadline = Clock::now() + limit;
        while (Clock::now() < deadline) {
            int status = 0;
            if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
                m_reaped = true;
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return -1;
    }

    bool started() const { return m_pid > 0; }

private:
    void Spawn() {
        int out[2];
        if (pipe2(out, O_CLOEXEC) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        // VELT_ECHO_SERVER_UNDER_TEST runs the tests against another build of the server.
        const char* underTest = std::getenv("VELT_ECHO_SERVER_UNDER_TEST");
        std::string programPath = underTest && *underTest ? underTest : VELT_ECHO_SERVER;
        char* program = programPath.data();
        char listen[] = "--listen";
        char address[] = "127.0.0.1:0";
        char* argv[] = {program, listen, address, nullptr};
        if (posix_spawn(&m_pid, program, &actions, nullptr, argv, environ) != 0) m_pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        close(out[1]);
        m_out = out[0];
    }

    pid_t m_pid = -1;
    int m_out = -1;
    bool m_reaped = false;
};

TEST(ServerProcess, StopsCleanlyOnSigtermAndSigint) {
    const struct {
        int signal;
        bool inheritIgnoredSigint;
    } cases[] = {{SIGTERM, false}, {SIGINT, false}, {SIGINT, true}};
    for (const auto& [signal, inheritIgnoredSigint] : cases) {
        SCOPED_TRACE(std::to_string(signal) + (inheritIgnoredSigint ? " started with SIGINT ignored" : ""));
        ServerUnderSignal server(inheritIgnoredSigint);
        ASSERT_TRUE(server.started());
        const std::string line = server.ReadLine(std::chrono::seconds(20));
        ASSERT_EQ(line.rfind("listening on http://127.0.0.1:", 0), 0u) << line;
        EXPECT_EQ(line.find('\n'), line.size() - 1) << "exactly one line";

        // A connection kept open must not hold the stop up.
        httplib::Client client("127.0.0.1", std::stoi(line.substr(line.rfind(':') + 1)));
        client.set_keep_alive(true);
        auto result = client.Get("/velt/baseDL");
        ASSERT_TRUE(result);
        EXPECT_EQ(server.StopWith(signal, std::chrono::seconds(15)), 0);
    }
}

// A client still sending its request does not hold the stop up: exit 0 within a few seconds.
TEST(ServerProcess, StopsWhileAClientTricklesItsRequest) {
    ServerUnderSignal server(false);
    ASSERT_TRUE(server.started());
    const std::string line = server.ReadLine(std::chrono::seconds(20));
    const std::string port = line.substr(line.rfind(':') + 1, line.find('\n') - line.rfind(':') - 1);
    RawConnection header(port);
    RawConnection body(port);
    ASSERT_TRUE(header.Send("P"));
    ASSERT_TRUE(body.Send("POST /velt/baseDL HTTP/1.1\r\nHost: x\r\nContent-Length: 1000\r\n\r\n<"));
    std::atomic<bool> done{false};
    std::thread trickler([&] {
        while (!done) {
            header.Send("O", std::chrono::milliseconds(100));
            body.Send("<", std::chrono::milliseconds(100));
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
        }
    });
    std::this_thread::sleep_for(std::chrono::seconds(2));  // the server is reading both by now
    const auto start = Clock::now();
    EXPECT_EQ(server.StopWith(SIGTERM, std::chrono::seconds(30)), 0);
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(15));
    done = true;
    trickler.join();
}

TEST(ServerProcess, HelpAndBadOptions) {
    const ProgramResult help = RunProgram(VELT_ECHO_SERVER, {"velt-echo-server", "--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_EQ(help.out.rfind("usage: ", 0), 0u) << help.out;
    EXPECT_NE(help.out.find("--listen ADDR:PORT"), std::string::npos);

    const std::vector<std::vector<std::string>> bad = {{"--bogus"},
                                                       {"--listen"},
                                                       {"--listen", "127.0.0.1"},
                                                       {"--listen", "127.0.0.1:99999"},
                                                       {"--listen=:80"},
                                                       {"--log"},
                                                       {"--idle-timeout"},
                                                       {"--idle-timeout", "0"},
                                                       {"--idle-timeout=2.5"},
                                                       {"--idle-timeout", "-1"}};
    for (const auto& arguments : bad) {
        std::vector<std::string> argv{"velt-echo-server"};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        const ProgramResult result = RunProgram(VELT_ECHO_SERVER, argv, {}, std::chrono::seconds(20));
        EXPECT_EQ(result.exitCode, 2) << arguments.front();
        EXPECT_NE(result.err.find("usage: "), std::string::npos);
    }
}

TEST(ServerProcess, LogsOneLinePerRequest) {
    char logName[] = "/tmp/velt-echo-server-log-XXXXXX";
    const int fd = mkstemp(logName);
    ASSERT_GE(fd, 0);
    close(fd);
    {
        auto server = ServerProcess::StartReferenceServer({"--log", logName});
        ASSERT_TRUE(server);
        httplib::Client client(server->host(), std::stoi(server->port()));
        const std::string envelope =
            "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\"><SOAP-ENV:Body>"
            "<ns1:echoVoid xmlns:ns1=\"http://soapinterop.org/\"/></SOAP-ENV:Body></SOAP-ENV:Envelope>";
        client.Post("/velt/baseDL", {{"SOAPAction", "\"baseDL#echoVoid\""}}, envelope, "text/xml");
        client.Post("/velt/baseDL", {{"SOAPAction", "\"baseDL#echoString\""}}, envelope, "text/xml");
        client.Post("/velt/nowhere", envelope, "text/xml");
    }
    std::ifstream log(logName);
    std::stringstream text;
    text << log.rdbuf();
    std::remove(logName);
    EXPECT_EQ(text.str(),
              "/velt/baseDL echoVoid echoed\n"
              "/velt/baseDL echoVoid fault: SOAPAction \"baseDL#echoString\" does not match the operation; expected "
              "\"baseDL#echoVoid\"\n"
              "/velt/nowhere - http 404\n");
}

}  // namespace
