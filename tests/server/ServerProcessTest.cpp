// The reference server's process behaviour: its ready line, a clean stop on SIGTERM and
// SIGINT, --help, --version, bad options, the request log, the root page and a listen error.

#include "ChildProcess.h"
#include "RawHttp.h"
#include "ServerProcess.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <signal.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <ctime>
#include <iterator>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "TestFiles.h"

namespace velt::test {
namespace {

using Clock = std::chrono::steady_clock;

// The reference server started by hand, for the tests that need its exit status.
// sigintIgnored: start it as a shell starts a background job, with SIGINT ignored.
std::unique_ptr<ChildProcess> StartServer(bool sigintIgnored, const std::vector<std::string>& extraArgs = {}) {
    ChildProcess::Options options;
    // The tests that start the server this way read only its standard output.
    options.captureErr = false;
    options.sigintIgnored = sigintIgnored;
    const std::string program = ServerProcess::ReferenceServerProgram();
    // Port 0 lets the system pick a free port, so tests can run side by side. The caller learns
    // the number from the ready line.
    std::vector<std::string> argv{program, "--listen", "127.0.0.1:0"};
    argv.insert(argv.end(), extraArgs.begin(), extraArgs.end());
    return std::make_unique<ChildProcess>(program, argv, options);
}

// The port a server started by StartServer announces on its ready line; empty if it did not
// start or announced none in time.
std::string ReadyPort(ChildProcess& server) {
    if (!server.started() || !server.ReadLine(Clock::now() + std::chrono::seconds(20))) return "";
    return AnnouncedPort(server.out());
}

// The exit code after the signal; nothing if it did not end by exiting within the limit.
std::optional<int> StopWith(ChildProcess& server, int signal, std::chrono::seconds limit) {
    server.Signal(signal);
    // An empty optional never equals 0, so callers that compare the result with 0 also fail when
    // the limit passes.
    if (!server.WaitUntil(Clock::now() + limit)) return std::nullopt;
    return server.exitCode();
}

TEST(ServerProcess, StopsCleanlyOnSigtermAndSigint) {
    // An ignored signal stays ignored across exec, so the third case passes only if the server
    // sets up its own handling of SIGINT.
    const struct {
        int signal;
        bool inheritIgnoredSigint;
    } cases[] = {{SIGTERM, false}, {SIGINT, false}, {SIGINT, true}};
    for (const auto& [signal, inheritIgnoredSigint] : cases) {
        SCOPED_TRACE(std::to_string(signal) + (inheritIgnoredSigint ? " started with SIGINT ignored" : ""));
        const auto server = StartServer(inheritIgnoredSigint);
        ASSERT_TRUE(server->started());
        // The result is not looked at: if the line is late or missing, the check of its text below
        // fails.
        server->ReadLine(Clock::now() + std::chrono::seconds(20));
        const std::string& line = server->out();
        ASSERT_EQ(line.rfind("listening on http://127.0.0.1:", 0), 0u) << line;
        // The first line feed must also be the last character, so neither a second line nor an
        // unfinished one passes.
        EXPECT_EQ(line.find('\n'), line.size() - 1) << "exactly one line";

        // A connection kept open must not hold the stop up.
        httplib::Client client("127.0.0.1", std::stoi(line.substr(line.rfind(':') + 1)));
        client.set_keep_alive(true);
        // httplib connects on the first request, so without this call there would be no open
        // connection when the signal arrives.
        auto result = client.Get("/velt/baseDL");
        ASSERT_TRUE(result);
        EXPECT_EQ(StopWith(*server, signal, std::chrono::seconds(15)), 0);
    }
}

// A client still sending its request does not hold the stop up: exit 0 within a few seconds.
TEST(ServerProcess, StopsWhileAClientTricklesItsRequest) {
    const auto server = StartServer(false);
    const std::string port = ReadyPort(*server);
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

// A loop that sleeps as soon as it has nothing to do still wakes for each request.
TEST(ServerProcess, ServesWithoutLookingAgainBeforeSleeping) {
    auto server = ServerProcess::StartReferenceServer({"--spin-microseconds", "0"});
    ASSERT_TRUE(server);
    RawConnection connection(server->port());
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(connection.Send(EchoRequest(EchoStringEnvelope("hello"))));
        const auto reply = connection.Read();
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->status, 200);
        EXPECT_NE(reply->body.find("<echoStringReturn>hello</echoStringReturn>"), std::string::npos) << reply->body;
    }
}

TEST(ServerProcess, HelpAndBadOptions) {
    const ProgramResult help = RunProgram(VELT_ECHO_SERVER, {"velt-echo-server", "--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_EQ(help.out.rfind("usage: ", 0), 0u) << help.out;
    EXPECT_NE(help.out.find("--listen ADDR:PORT"), std::string::npos);
    EXPECT_NE(help.out.find("--spin-microseconds N"), std::string::npos);

    const std::vector<std::vector<std::string>> bad = {{"--bogus"},
                                                       {"--listen"},
                                                       {"--listen", "127.0.0.1"},
                                                       {"--listen", "127.0.0.1:99999"},
                                                       {"--listen=:80"},
                                                       {"--log"},
                                                       {"--idle-timeout"},
                                                       {"--idle-timeout", "0"},
                                                       {"--idle-timeout=2.5"},
                                                       {"--idle-timeout", "-1"},
                                                       {"--request-timeout", "0"},
                                                       {"--request-timeout=abc"},
                                                       {"--request-timeout", "-1"},
                                                       {"--request-timeout", "1e3"},
                                                       {"--request-timeout", "86401"},
                                                       {"--spin-microseconds", "-1"},
                                                       {"--spin-microseconds=1.5"},
                                                       {"--spin-microseconds", "1000001"},
                                                       {"--version=1"}};
    for (const auto& arguments : bad) {
        std::vector<std::string> argv{"velt-echo-server"};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        const ProgramResult result = RunProgram(VELT_ECHO_SERVER, argv, {}, std::chrono::seconds(20));
        EXPECT_EQ(result.exitCode, 2) << arguments.front();
        EXPECT_NE(result.err.find("usage: "), std::string::npos);
    }
}

// The fields of a log line: time (RFC 3339, UTC, milliseconds), client, status, milliseconds
// taken, path, operation, verdict (the only one that may hold spaces).
struct LogLine {
    std::string time, client, status, milliseconds, path, operation, verdict;
};

// Whether `text` has the shape of `mask`, where '9' stands for any digit.
bool Shaped(const std::string& text, const std::string& mask) {
    // The lengths are compared first because std::equal reads as many characters from the mask as
    // `text` has. "200" fits "999"; "20" and "2x0" do not.
    return text.size() == mask.size() && std::equal(text.begin(), text.end(), mask.begin(), [](char c, char m) {
               return m == '9' ? std::isdigit(static_cast<unsigned char>(c)) != 0 : c == m;
           });
}

bool AllDigits(const std::string& text) {
    // all_of is true for an empty range, so empty text is ruled out first. The cast is needed
    // because isdigit is undefined for negative char values.
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
}

// Nothing when the line is not in the log's format.
std::optional<LogLine> ParseLogLine(const std::string& line) {
    std::istringstream in(line);
    LogLine fields;
    in >> fields.time >> fields.client >> fields.status >> fields.milliseconds >> fields.path >> fields.operation;
    // Takes the one space after the operation, so that the verdict does not begin with it.
    in.get();
    std::getline(in, fields.verdict);
    const std::size_t point = fields.milliseconds.find('.');
    // The last colon is the one before the port, even if the address is IPv6 and has colons of its
    // own.
    const std::size_t colon = fields.client.rfind(':');
    // getline reaches the end of the input only if no line feed is left in it, which eof()
    // confirms. With too few fields the verdict stays empty. The npos checks stand before the
    // substr calls that need a valid position. "12.3" splits into "12", all digits, and ".3",
    // which fits ".9".
    if (!in.eof() || fields.verdict.empty() || !Shaped(fields.time, "9999-99-99T99:99:99.999Z") ||
        colon == std::string::npos || !AllDigits(fields.client.substr(colon + 1)) || !Shaped(fields.status, "999") ||
        point == std::string::npos || !AllDigits(fields.milliseconds.substr(0, point)) ||
        !Shaped(fields.milliseconds.substr(point), ".9"))
        return std::nullopt;
    return fields;
}

// The lines a server started with "--log -" wrote after its ready line, once `count` of them
// came or 10 s passed.
std::vector<std::string> LoggedLines(ChildProcess& server, std::size_t count) {
    const auto lines = [&] {
        return static_cast<std::size_t>(std::count(server.out().begin(), server.out().end(), '\n'));
    };
    server.ReadUntil(Clock::now() + std::chrono::seconds(10), [&] { return lines() >= count + 1; });
    std::istringstream out(server.out());
    std::vector<std::string> logged;
    std::string line;
    std::getline(out, line);
    while (std::getline(out, line)) logged.push_back(line);
    return logged;
}

// Seconds since the epoch of a log line's time.
std::time_t LoggedTime(const std::string& time) {
    // Starts from zero because strptime sets only the fields that its format names.
    std::tm utc{};
    // The format ends at the seconds, so the milliseconds and the "Z" are left unread and the time
    // is rounded down.
    strptime(time.c_str(), "%Y-%m-%dT%H:%M:%S", &utc);
    // timegm reads the fields as UTC; mktime would take them as local time and be off by the
    // zone's offset.
    return timegm(&utc);
}

// "--log -": the ready line first, then one line per request on standard output.
TEST(ServerProcess, LogsOneLinePerRequestWithTimeClientStatusAndDuration) {
    const auto server = StartServer(false, {"--log", "-"});
    const std::string port = ReadyPort(*server);
    ASSERT_FALSE(port.empty()) << server->out();

    const std::time_t before = std::time(nullptr);
    httplib::Client client("127.0.0.1", std::stoi(port));
    client.set_keep_alive(true);
    const std::string envelope =
        "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\"><SOAP-ENV:Body>"
        "<ns1:echoVoid xmlns:ns1=\"http://soapinterop.org/\"/></SOAP-ENV:Body></SOAP-ENV:Envelope>";
    client.Post("/velt/baseDL", {{"SOAPAction", "\"baseDL#echoVoid\""}}, envelope, "text/xml");
    client.Post("/velt/baseDL", {{"SOAPAction", "\"baseDL#echoString\""}}, envelope, "text/xml");
    client.Post("/velt/nowhere", envelope, "text/xml");
    client.Get("/velt/groupBDL?wsdl");
    client.Get("/");
    const std::time_t after = std::time(nullptr);

    const struct {
        const char* status;
        const char* path;
        const char* operation;
        const char* verdict;
    } expected[] = {
        {"200", "/velt/baseDL", "echoVoid", "echoed"},
        {"500", "/velt/baseDL", "echoVoid",
         "fault: SOAPAction \"baseDL#echoString\" does not match the operation; expected \"baseDL#echoVoid\""},
        {"404", "/velt/nowhere", "-", "http 404"},
        {"200", "/velt/groupBDL", "-", "description"},
        {"200", "/", "-", "index"},
    };
    const std::vector<std::string> lines = LoggedLines(*server, std::size(expected));
    EXPECT_EQ(server->out().rfind("listening on http://127.0.0.1:", 0), 0u) << server->out();
    std::set<std::string> clients;
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        const auto& want = expected[i];
        SCOPED_TRACE(want.verdict);
        ASSERT_LT(i, lines.size()) << server->out();
        const std::string& line = lines[i];
        const std::optional<LogLine> fields = ParseLogLine(line);
        ASSERT_TRUE(fields) << line;
        EXPECT_GE(LoggedTime(fields->time), before - 1);
        EXPECT_LE(LoggedTime(fields->time), after + 1);
        EXPECT_EQ(fields->client.rfind("127.0.0.1:", 0), 0u);
        clients.insert(fields->client);
        EXPECT_EQ(fields->status, want.status);
        EXPECT_LT(std::stod(fields->milliseconds), 10000.0);
        EXPECT_EQ(fields->path, want.path);
        EXPECT_EQ(fields->operation, want.operation);
        EXPECT_EQ(fields->verdict, want.verdict);
    }
    // One kept-alive connection: one client address and port throughout.
    EXPECT_EQ(clients.size(), 1u);
    EXPECT_EQ(lines.size(), std::size(expected)) << server->out();
}

// A target is logged percent-encoded, as it travels: a quote and a byte that is no UTF-8 come
// out as escapes, and an escape already there stays as it is.
TEST(ServerProcess, LogsATargetPercentEncoded) {
    const auto server = StartServer(false, {"--log", "-"});
    const std::string port = ReadyPort(*server);
    ASSERT_FALSE(port.empty()) << server->out();
    RawConnection connection(port);
    ASSERT_TRUE(connection.Send("GET /velt/a\"b\xff%41 HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"));
    const auto reply = connection.Read();
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, 404);
    const std::vector<std::string> lines = LoggedLines(*server, 1);
    ASSERT_FALSE(lines.empty()) << server->out();
    const std::optional<LogLine> fields = ParseLogLine(lines.front());
    ASSERT_TRUE(fields) << lines.front();
    EXPECT_EQ(fields->path, "/velt/a%22b%FF%41");
    EXPECT_EQ(fields->verdict, "http 404");
}

// GET / lists the three services, and each of its links serves that service's WSDL.
TEST(ServerProcess, RootPageLinksEveryServiceDescription) {
    auto server = ServerProcess::StartReferenceServer();
    ASSERT_TRUE(server);
    httplib::Client client(server->host(), std::stoi(server->port()));
    const auto page = client.Get("/");
    ASSERT_TRUE(page);
    EXPECT_EQ(page->status, 200);
    EXPECT_EQ(page->get_header_value("Content-Type").rfind("text/html", 0), 0u);
    std::set<std::string> links;
    constexpr std::string_view kHref = "href=\"";
    for (std::size_t at = page->body.find(kHref); at != std::string::npos; at = page->body.find(kHref, at)) {
        at += kHref.size();
        links.insert(page->body.substr(at, page->body.find('"', at) - at));
    }
    EXPECT_EQ(links, (std::set<std::string>{"/velt/baseDL?wsdl", "/velt/cgroupB?wsdl", "/velt/groupBDL?wsdl"}))
        << page->body;
    // Each service with its own style.
    for (const char* entry : {"<a href=\"/velt/baseDL?wsdl\">/velt/baseDL</a> (document/literal)",
                              "<a href=\"/velt/groupBDL?wsdl\">/velt/groupBDL</a> (document/literal)",
                              "<a href=\"/velt/cgroupB?wsdl\">/velt/cgroupB</a> (rpc/encoded)"})
        EXPECT_NE(page->body.find(entry), std::string::npos) << entry << " in " << page->body;
    for (const std::string& target : links) {
        SCOPED_TRACE(target);
        const auto wsdl = client.Get(target);
        ASSERT_TRUE(wsdl);
        EXPECT_EQ(wsdl->status, 200);
        EXPECT_NE(wsdl->body.find("<wsdl:definitions"), std::string::npos) << wsdl->body.substr(0, 200);
    }
    // Only the root is a page: other unknown paths, and the root's other methods, are not.
    for (const char* path : {"/index.html", "/velt", "/velt/"}) EXPECT_EQ(client.Get(path)->status, 404) << path;
    EXPECT_EQ(client.Post("/", "<x/>", "text/xml")->status, 404);
}

TEST(ServerProcess, ListenErrorGivesTheSystemsReason) {
    const auto first = ServerProcess::StartReferenceServer();
    ASSERT_TRUE(first);
    // `first` lives to the end of the test and so holds the port while the second server tries to
    // take it.
    const std::string taken = "127.0.0.1:" + first->port();
    const ProgramResult busy =
        RunProgram(VELT_ECHO_SERVER, {"velt-echo-server", "--listen", taken}, {}, std::chrono::seconds(20));
    EXPECT_EQ(busy.exitCode, 1);
    // The whole of standard error is compared, so the message must end with the system's own text
    // for the error and nothing may follow it.
    EXPECT_EQ(busy.err, "cannot listen on " + taken + ": Address already in use\n");

    // An address of the documentation range, on no interface here: nothing goes on the wire.
    const ProgramResult foreign =
        RunProgram(VELT_ECHO_SERVER, {"velt-echo-server", "--listen", "192.0.2.1:0"}, {}, std::chrono::seconds(20));
    EXPECT_EQ(foreign.exitCode, 1);
    EXPECT_EQ(foreign.err, "cannot listen on 192.0.2.1:0: Cannot assign requested address\n");

    // Listening on port 0 would succeed, which leaves the log file in a missing directory as the
    // cause of the failure.
    const ProgramResult noLog =
        RunProgram(VELT_ECHO_SERVER, {"velt-echo-server", "--listen", "127.0.0.1:0", "--log", "/no/such/dir/log"}, {},
                   std::chrono::seconds(20));
    EXPECT_EQ(noLog.exitCode, 1);
    EXPECT_EQ(noLog.err, "cannot open the log file /no/such/dir/log: No such file or directory\n");
}

TEST(ServerProcess, VersionIsTheProjects) {
    const ProgramResult version = RunProgram(VELT_ECHO_SERVER, {"velt-echo-server", "--version"});
    EXPECT_EQ(version.exitCode, 0);
    // The literals are joined at compile time, so VELT_PROJECT_VERSION must expand to a string
    // literal. As all of the output is compared, nothing else may be printed.
    EXPECT_EQ(version.out, "velt-echo-server " VELT_PROJECT_VERSION "\n");
}

}  // namespace
}  // namespace velt::test
