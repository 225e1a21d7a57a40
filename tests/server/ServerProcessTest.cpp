// The reference server's process behaviour: its ready line, a clean stop on SIGTERM and
// SIGINT, --help, bad options and the request log.

#include "ChildProcess.h"
#include "RawHttp.h"
#include "ServerProcess.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <signal.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <thread>

#include "TestFiles.h"

namespace velt::test {
namespace {

using Clock = std::chrono::steady_clock;

// The reference server started by hand, for the tests that need its exit status.
// sigintIgnored: start it as a shell starts a background job, with SIGINT ignored.
std::unique_ptr<ChildProcess> StartServer(bool sigintIgnored) {
    ChildProcess::Options options;
    options.captureErr = false;
    options.sigintIgnored = sigintIgnored;
    const std::string program = ServerProcess::ReferenceServerProgram();
    return std::make_unique<ChildProcess>(program, std::vector<std::string>{program, "--listen", "127.0.0.1:0"},
                                          options);
}

// The exit code after the signal; nothing if it did not end by exiting within the limit.
std::optional<int> StopWith(ChildProcess& server, int signal, std::chrono::seconds limit) {
    server.Signal(signal);
    if (!server.WaitUntil(Clock::now() + limit)) return std::nullopt;
    return server.exitCode();
}

TEST(ServerProcess, StopsCleanlyOnSigtermAndSigint) {
    const struct {
        int signal;
        bool inheritIgnoredSigint;
    } cases[] = {{SIGTERM, false}, {SIGINT, false}, {SIGINT, true}};
    for (const auto& [signal, inheritIgnoredSigint] : cases) {
        SCOPED_TRACE(std::to_string(signal) + (inheritIgnoredSigint ? " started with SIGINT ignored" : ""));
        const auto server = StartServer(inheritIgnoredSigint);
        ASSERT_TRUE(server->started());
        server->ReadLine(Clock::now() + std::chrono::seconds(20));
        const std::string& line = server->out();
        ASSERT_EQ(line.rfind("listening on http://127.0.0.1:", 0), 0u) << line;
        EXPECT_EQ(line.find('\n'), line.size() - 1) << "exactly one line";

        // A connection kept open must not hold the stop up.
        httplib::Client client("127.0.0.1", std::stoi(line.substr(line.rfind(':') + 1)));
        client.set_keep_alive(true);
        auto result = client.Get("/velt/baseDL");
        ASSERT_TRUE(result);
        EXPECT_EQ(StopWith(*server, signal, std::chrono::seconds(15)), 0);
    }
}

// A client still sending its request does not hold the stop up: exit 0 within a few seconds.
TEST(ServerProcess, StopsWhileAClientTricklesItsRequest) {
    const auto server = StartServer(false);
    ASSERT_TRUE(server->started());
    server->ReadLine(Clock::now() + std::chrono::seconds(20));
    const std::string port = AnnouncedPort(server->out());
    ASSERT_FALSE(port.empty()) << server->out();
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
    ASSERT_TRUE(header.ReadByPeerWithin(std::chrono::seconds(10)));
    ASSERT_TRUE(body.ReadByPeerWithin(std::chrono::seconds(10)));
    const auto start = Clock::now();
    EXPECT_EQ(StopWith(*server, SIGTERM, std::chrono::seconds(30)), 0);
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
    const TempDir dir("velt-echo-server-log");
    ASSERT_TRUE(dir.Ok());
    const std::string logName = dir.File("requests.log");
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
    EXPECT_EQ(ReadFile(logName),
              "/velt/baseDL echoVoid echoed\n"
              "/velt/baseDL echoVoid fault: SOAPAction \"baseDL#echoString\" does not match the operation; expected "
              "\"baseDL#echoVoid\"\n"
              "/velt/nowhere - http 404\n");
}

}  // namespace
}  // namespace velt::test
