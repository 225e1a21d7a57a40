// Why an operation failed: its first reason, the verdict line in the trace, the report
// line, and what a library user can ask the Call. Against a scripted loopback server.
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <thread>

#include "NumberPlaceholders.h"
#include "ScriptedCallTest.h"
#include "ServerProcess.h"
#include "TestFiles.h"

namespace velt::test {
namespace {

// Reads back what each operation tells the outside: the trace named by VELT_TRACE and the report
// named by VELT_REPORT. Both variables point at the fixture's own files before the test body runs,
// and gtest builds a new fixture for each test, so no test sees the lines of another.
class FailureReasonTest : public ScriptedCallTest {
protected:
    void SetUp() override {
        ScriptedCallTest::SetUp();
        m_environment.Set("VELT_TRACE", m_trace.Path());
        m_environment.Set("VELT_REPORT", m_report.Path());
    }

    // The verdict lines of the trace, in order.
    std::vector<std::string> Verdicts() const {
        std::vector<std::string> verdicts;
        std::istringstream lines(ReadFile(m_trace.Path()));
        // With position 0, rfind matches at the start of the line only, so the marker counts where
        // a line begins with it and not where a request or reply merely contains it.
        for (std::string line; std::getline(lines, line);)
            if (line.rfind("==== verdict ", 0) == 0) verdicts.push_back(line);
        return verdicts;
    }

    // The "operation" of each report line, in order.
    std::vector<std::string> ReportedOperations() const {
        std::vector<std::string> operations;
        std::istringstream lines(ReadFile(m_report.Path()));
        for (std::string line; std::getline(lines, line);) operations.push_back(Field(line, "operation"));
        return operations;
    }

    // The text of the string field `name` of a report line, as written (escapes kept).
    static std::string Field(const std::string& line, const std::string& name) {
        // Quotes inside a value are written escaped, so this key, with its bare quotes, cannot
        // match text within a value. It finds string fields only: requestBytes, a number, would
        // count as missing.
        const std::string key = "\"" + name + "\":\"";
        const size_t start = line.find(key);
        if (start == std::string::npos) return "<no " + name + ">";
        // In {"operation":"echoString" the key starts at 1 and is 13 long, so the value starts at
        // 14 and end stops at 24, giving 10 characters. A backslash skips the character after it
        // as well, which keeps an escaped quote from ending the value. If the line breaks off
        // after a backslash, end lands one past its size and substr cuts the count down.
        size_t end = start + key.size();
        while (end < line.size() && line[end] != '"') end += line[end] == '\\' ? 2 : 1;
        return line.substr(start + key.size(), end - start - key.size());
    }

    TemporaryFile m_trace{"velt-trace"};
    TemporaryFile m_report{"velt-report"};
};

TEST_F(FailureReasonTest, EachOperationEndsWithOneVerdictAndOneReportLine) {
    m_server.Enqueue(ScriptedReply::Xml(Fault(), 500));
    EXPECT_EQ(EchoString(m_call, "hello"), "");
    EXPECT_EQ(EchoString(m_call, "hello"), "echo");

    EXPECT_EQ(Verdicts(),
              (std::vector<std::string>{"==== verdict echoString: failed: Fault SOAP-ENV:Server: scripted fault",
                                        "==== verdict echoString: ok"}));
    const std::vector<RecordedRequest> requests = m_server.Requests();
    ASSERT_EQ(requests.size(), 2u);
    const std::string endpoint = m_server.Url("/velt/baseDL");
    // Builds the whole report line, so that the order of the fields is held to as well. Only the
    // milliseconds vary from run to run and stand as {n}, which MatchesWithNumbers lets a number
    // fill. The two byte counts are those of the bodies, without the HTTP headers.
    auto expected = [&endpoint](const std::string& verdict, const std::string& reason, size_t request, size_t reply) {
        return "{\"operation\":\"echoString\",\"soapAction\":\"baseDL#echoString\",\"endpoint\":\"" + endpoint +
               "\",\"verdict\":\"" + verdict + "\",\"reason\":\"" + reason +
               "\",\"milliseconds\":{n},\"requestBytes\":" + std::to_string(request) +
               ",\"replyBytes\":" + std::to_string(reply) + "}";
    };
    const std::string okReply = Response("echoString", "<echoStringReturn>echo</echoStringReturn>");
    std::istringstream lines(ReadFile(m_report.Path()));
    std::string first, second, extra;
    ASSERT_TRUE(std::getline(lines, first) && std::getline(lines, second));
    EXPECT_FALSE(std::getline(lines, extra)) << extra;
    EXPECT_PRED2(MatchesWithNumbers, first,
                 expected("failed", "Fault SOAP-ENV:Server: scripted fault", requests[0].body.size(), Fault().size()));
    EXPECT_PRED2(MatchesWithNumbers, second, expected("ok", "", requests[1].body.size(), okReply.size()));
}

// Failures that never reach the wire are told all the same, under the operation's name.
TEST_F(FailureReasonTest, FailuresBeforeTheWireAreToldToo) {
    Call unusable;
    unusable.SetProtocol(PROTOCOL_HTTP);
    for (const char* endpoint : {"ftp://127.0.0.1/velt", "http://127.0.0.1:abc/velt/baseDL"}) {
        // SetEndpointURI refuses the address, and yet the operation after it has to fail with that
        // address in its reason: the Call keeps the refused text until the operation can tell it.
        EXPECT_NE(unusable.SetEndpointURI(endpoint), 0);
        EXPECT_EQ(EchoString(unusable, "hello"), "");
        EXPECT_EQ(unusable.LastFailureReason(), "unusable endpoint URI \"" + std::string(endpoint) + "\"");
    }

    // This Call has a good endpoint, so the operation gets as far as writing its request and stops
    // at the control character.
    EXPECT_EQ(EchoString(m_call, "bell \x07"), "");
    EXPECT_TRUE(m_server.Requests().empty());
    EXPECT_EQ(
        Verdicts(),
        (std::vector<std::string>{
            "==== verdict echoString: failed: unusable endpoint URI \"ftp://127.0.0.1/velt\"",
            "==== verdict echoString: failed: unusable endpoint URI \"http://127.0.0.1:abc/velt/baseDL\"",
            "==== verdict echoString: failed: request not written: parameter \"inputString\" is not a value XML 1.0 can "
            "carry as its type"}));
    EXPECT_EQ(ReportedOperations(), (std::vector<std::string>{"echoString", "echoString", "echoString"}));
}

TEST_F(FailureReasonTest, TheFirstReasonOfAnOperationStays) {
    // The reply is a sound envelope for another operation. Invoke therefore succeeds, and the
    // mismatch comes to light only in CheckMessage.
    m_server.Enqueue(ScriptedReply::Xml(Response("echoInteger", "<echoIntegerReturn>5</echoIntegerReturn>")));
    ASSERT_EQ(InvokeEchoString(m_call, "hello"), 0);
    EXPECT_NE(m_call.CheckMessage("echoStringResponse", kOperationsNs), 0);
    const std::string wrapper =
        "wrong response wrapper: expected {http://soapinterop.org/}echoStringResponse, found "
        "{http://soapinterop.org/}echoIntegerResponse";
    EXPECT_EQ(m_call.LastFailureReason(), wrapper) << "asked mid-operation";
    // Both reads fail too, since the reply holds only echoIntegerReturn. Their reasons must not
    // replace the wrapper's. The first returns null, which free accepts.
    std::free(m_call.GetElementAsString("echoStringReturn", nullptr));
    m_call.GetElementAsInt("nowhere", nullptr);
    m_call.UnInitialize();
    EXPECT_EQ(m_call.LastFailureReason(), wrapper);
    EXPECT_EQ(Verdicts(), std::vector<std::string>{"==== verdict echoString: failed: " + wrapper});
}

// How each operation ended, one after another on one Call: UnInitialize's result and the
// reason, asked mid-operation and after it; each operation speaks of itself alone.
TEST_F(FailureReasonTest, UnInitializeAndTheReasonTellHowEachOperationEnded) {
    const std::string endpoint = m_server.Url("/velt/baseDL");
    const std::string refusedPort = UnusedLoopbackPort();
    const std::string refused = "http://127.0.0.1:" + refusedPort + "/velt/baseDL";
    ScriptedReply notFound;
    notFound.status = 404;
    notFound.body = "<html><body>Not Found</body></html>";
    const std::string full = "\"/dev/full\": No space left on device";
    // The cases run on one Call and their order matters: what setUp changes stays in force until a
    // later case changes it back. The refused endpoint is undone by the case after it, /dev/full
    // as the trace by the report case, and /dev/full as the report by the last one. That device
    // can be opened, but each write to it fails with no space left.
    const struct Case {
        const char* name;
        std::function<void()> setUp;
        const char* read;    // the result element read
        std::string reason;  // "" for an operation that succeeded
    } cases[] = {
        {"right", [] {}, "echoStringReturn", ""},
        {"failed read", [] {}, "nowhere", "result element not found: nowhere; there: echoStringReturn"},
        {"right after a failed read", [] {}, "echoStringReturn", ""},
        {"HTTP error", [&] { m_server.Enqueue(notFound); }, "echoStringReturn",
         "HTTP status 404 Not Found from " + endpoint + ": Not Found"},
        {"right after an HTTP error", [] {}, "echoStringReturn", ""},
        {"refused connection", [&] { m_call.SetEndpointURI(refused.c_str()); }, "echoStringReturn",
         "connection refused by 127.0.0.1:" + refusedPort},
        {"right after a refused connection", [&] { m_call.SetEndpointURI(endpoint.c_str()); }, "echoStringReturn", ""},
        {"full trace file", [&] { m_environment.Set("VELT_TRACE", "/dev/full"); }, "echoStringReturn",
         "VELT_TRACE cannot be written: " + full},
        {"full report file",
         [&] {
             m_environment.Set("VELT_TRACE", m_trace.Path());
             m_environment.Set("VELT_REPORT", "/dev/full");
         },
         "echoStringReturn", "VELT_REPORT cannot be written: " + full},
        {"right after a full file", [&] { m_environment.Set("VELT_REPORT", m_report.Path()); }, "echoStringReturn", ""},
    };
    for (const Case& c : cases) {
        c.setUp();
        if (InvokeEchoString(m_call, "hello") == 0 && m_call.CheckMessage("echoStringResponse", kOperationsNs) == 0) {
            // Before the reads only the trace, written during the exchange, can have failed.
            const bool traceFailed = c.reason.rfind("VELT_TRACE", 0) == 0;
            // A read that will fail has not been made yet, and the report is written only as the
            // operation ends, so those cases still have an empty reason here.
            EXPECT_EQ(m_call.LastFailureReason(), traceFailed ? c.reason : "") << c.name << ": before the reads";
            std::free(m_call.GetElementAsString(c.read, nullptr));
        }
        EXPECT_EQ(m_call.UnInitialize() != 0, !c.reason.empty()) << c.name;
        EXPECT_EQ(m_call.LastFailureReason(), c.reason) << c.name;
        // With nothing open, UnInitialize repeats the verdict of the last operation. It must not
        // report it again: the ten cases leave nine lines below, the missing one being the case
        // whose report was /dev/full.
        EXPECT_EQ(m_call.UnInitialize() != 0, !c.reason.empty()) << c.name << ": asked again";
    }
    // The report holds the full trace file's operation as failed, for its reason.
    std::istringstream lines(ReadFile(m_report.Path()));
    std::vector<std::string> verdicts;
    for (std::string line; std::getline(lines, line);) verdicts.push_back(Field(line, "verdict"));
    EXPECT_EQ(verdicts,
              (std::vector<std::string>{"ok", "failed", "ok", "failed", "ok", "failed", "ok", "failed", "ok"}));
    EXPECT_NE(ReadFile(m_report.Path()).find("\"reason\":\"VELT_TRACE cannot be written: \\\"/dev/full\\\""),
              std::string::npos);
    // A copy shares settings only.
    Call copy(m_call);
    EXPECT_STREQ(copy.LastFailureReason(), "");
}

// A setting that cannot be used fails every operation before the wire, with a reason that
// names it and its value, told in whichever of the trace and the report can be written.
TEST_F(FailureReasonTest, AnUnusableSettingFailsEachOperationNamingIt) {
    const TemporaryFile directory("velt-folder");
    std::filesystem::create_directory(directory.Path());
    // Nobody reads it: opening it to write would wait for good.
    const TemporaryFile fifo("velt-fifo");
    // Opening a FIFO for writing without blocking fails with ENXIO while no one has it open for
    // reading, which gives the words "No such device or address" expected below.
    ASSERT_EQ(::mkfifo(fifo.Path().c_str(), 0600), 0);
    // Zero is out of range and 86400, one day, is the highest value taken. This ending goes with
    // text that is a number; "abc" or "10 s" is refused as no number at all, the trailing unit not
    // being cut off.
    const std::string range = " (it takes more than 0 and at most 86400 seconds)";
    // The flags traced and reported say whether the verdict has to be found in this pass's trace
    // and report. In the last case three settings are unusable and the time-out is the one named,
    // though the trace and the report cannot be opened either.
    const struct Case {
        std::vector<std::pair<std::string, std::string>> settings;
        std::string reason;
        bool traced;
        bool reported;
    } cases[] = {
        {{{"VELT_TIMEOUT", "abc"}}, "VELT_TIMEOUT is not a number of seconds: \"abc\"", true, true},
        {{{"VELT_TIMEOUT", "0"}}, "VELT_TIMEOUT is out of range: \"0\"" + range, true, true},
        {{{"VELT_TIMEOUT", "100000"}}, "VELT_TIMEOUT is out of range: \"100000\"" + range, true, true},
        {{{"VELT_CONNECT_TIMEOUT", "-1"}}, "VELT_CONNECT_TIMEOUT is out of range: \"-1\"" + range, true, true},
        {{{"VELT_CONNECT_TIMEOUT", "10 s"}}, "VELT_CONNECT_TIMEOUT is not a number of seconds: \"10 s\"", true, true},
        {{{"VELT_MAX_REPLY", "64MB"}}, "VELT_MAX_REPLY is not a number of bytes: \"64MB\"", true, true},
        {{{"VELT_MAX_REPLY", "0"}}, "VELT_MAX_REPLY is out of range: \"0\" (it takes at least 1 byte)", true, true},
        {{{"VELT_TRACE", "/no/such/dir/t"}},
         "VELT_TRACE cannot be opened: \"/no/such/dir/t\": No such file or directory",
         false,
         true},
        {{{"VELT_REPORT", directory.Path()}},
         "VELT_REPORT cannot be opened: \"" + directory.Path() + "\": Is a directory",
         true,
         false},
        {{{"VELT_TRACE", fifo.Path()}},
         "VELT_TRACE cannot be opened: \"" + fifo.Path() + "\": No such device or address",
         false,
         true},
        // Nowhere to tell it but the call.
        {{{"VELT_TRACE", directory.Path()}, {"VELT_REPORT", "/no/such/dir/r"}, {"VELT_TIMEOUT", "x"}},
         "VELT_TIMEOUT is not a number of seconds: \"x\"",
         false,
         false},
    };
    for (const Case& c : cases) {
        const TemporaryFile trace("velt-trace"), report("velt-report");
        // Declared inside the loop, so the values of one case are put back before the next; the
        // echo after the loop depends on it. The good paths go in first and the settings of the
        // case then override them.
        ScopedEnvironment environment;
        environment.Set("VELT_TRACE", trace.Path());
        environment.Set("VELT_REPORT", report.Path());
        for (const auto& [name, value] : c.settings) environment.Set(name, value);
        for (int operation = 0; operation < 2; ++operation) EXPECT_EQ(EchoString(m_call, "hello"), "") << c.reason;
        EXPECT_EQ(m_call.LastFailureReason(), c.reason);

        const std::string verdict = "\n==== verdict echoString: failed: " + c.reason + "\n";
        // The whole file is compared, so nothing else may be in it, such as a traced request.
        // Where the case points VELT_TRACE elsewhere, this file stays empty.
        EXPECT_EQ(ReadFile(trace.Path()), c.traced ? verdict + verdict : "") << c.reason;
        std::istringstream lines(ReadFile(report.Path()));
        std::vector<std::string> reported;
        for (std::string line; std::getline(lines, line);) {
            EXPECT_EQ(Field(line, "operation"), "echoString");
            EXPECT_EQ(Field(line, "verdict"), "failed");
            reported.push_back(Field(line, "reason"));
        }
        std::string escaped;
        for (char character : c.reason) escaped += character == '"' ? std::string("\\\"") : std::string(1, character);
        const std::vector<std::string> expected =
            c.reported ? std::vector<std::string>{escaped, escaped} : std::vector<std::string>{};
        EXPECT_EQ(reported, expected) << c.reason;
    }
    EXPECT_TRUE(m_server.Requests().empty());
    EXPECT_EQ(EchoString(m_call, "hello"), "echo") << "settings that can be used again";
}

// An HTTP error other than a Fault is told by its status, its reason phrase and the text of
// its body, as a person reading the page would see it.
TEST_F(FailureReasonTest, AnHttpErrorIsToldByItsStatusAndTheTextOfItsBody) {
    // The endpoint is given with a fragment, which is never sent and not told.
    const std::string url = m_server.Url("/velt/baseDL");
    ASSERT_EQ(m_call.SetEndpointURI((url + "#/velt/baseDL").c_str()), 0);
    // Takes a copy of the reason and puts the address in place of the five characters {url}. The
    // reason must contain them: otherwise find gives npos and replace throws.
    auto WithUrl = [&url](std::string reason) { return reason.replace(reason.find("{url}"), 5, url); };
    // This is 45 characters long, so that twice over makes 90 and passes the 80 at which the text
    // is cut.
    const std::string words = "the quick brown fox jumps over the lazy dog; ";
    // The cases show what counts as the text of a page. A title goes before the body text, unless
    // it is blank, as in the 400 case. Styles, scripts and comments are left out, runs of white
    // space become one space, and character references are decoded where they are valid; an
    // unknown name or a reference to a surrogate stays as written. A page with tags but no text is
    // told apart from a body of white space alone.
    const struct Case {
        int status;
        std::string reasonPhrase;  // the scripted server's own for the status when empty
        std::string body;
        std::string reason;
    } cases[] = {
        {404, "",
         "<!doctype html><html><head><title>404 Not Found</title><style>body { color: red }</style>"
         "</head><body><h1>Not Found</h1><p>The requested URL was not found.</p></body></html>",
         "HTTP status 404 Not Found from {url}: 404 Not Found"},
        {503, "Service Unavailable",
         "<HTML><HEAD><STYLE>p{}</STYLE><SCRIPT>var t = '<b>not text</b>';</SCRIPT></HEAD><BODY><!-- <p>hidden</p> -->"
         "<H1>Down</H1>\n\n<p class=\"a>b\">for   maintenance &amp; upgrades &#8212; back&#x20;soon</p></BODY></HTML>",
         "HTTP status 503 Service Unavailable from {url}: Down for maintenance & upgrades \xE2\x80\x94 back soon"},
        {400, "", "<html><head><title>  \n </title></head><body>missing SOAPAction</body></html>",
         "HTTP status 400 Bad Request from {url}: missing SOAPAction"},
        {500, "", "<error><message>disk full</message><code>28</code></error>",
         "HTTP status 500 Internal Server Error from {url}: disk full 28"},
        {502, "Bad Gateway", "upstream\r\n\ttimed out", "HTTP status 502 Bad Gateway from {url}: upstream timed out"},
        {404, "", "<html><body></body></html>", "HTTP status 404 Not Found from {url}: (no text)"},
        {302, "", "  \r\n", "HTTP status 302 Found from {url}: (empty body)"},
        {403, std::string(100, 'F'), words + words,
         "HTTP status 403 " + std::string(80, 'F') + "... from {url}: " + (words + words).substr(0, 80) + "..."},
        {418, "", "&bogus; &#0; &#xD800; a < b", "HTTP status 418 Scripted from {url}: &bogus; &#0; &#xD800; a"},
        {410, "Gone\x01", "<title>caf\xC3\xA9 &lt;closed&gt;</title>",
         "HTTP status 410 Gone\xEF\xBF\xBD from {url}: caf\xC3\xA9 <closed>"},
    };
    for (const Case& c : cases) {
        ScriptedReply reply;
        reply.status = c.status;
        reply.reason = c.reasonPhrase;
        reply.headers = {{"Content-Type", "text/html"}};
        reply.body = c.body;
        m_server.Enqueue(reply);
        EXPECT_EQ(EchoString(m_call, "hello"), "") << c.reason;
        EXPECT_EQ(m_call.LastFailureReason(), WithUrl(c.reason));
    }
    // A status line without a reason phrase.
    ScriptedReply bare;
    // The reply is spelled out in raw, because the scripted server would otherwise fill in a
    // phrase of its own. Content-Length 7 matches the seven letters of the body, and the reason
    // must close the gap where the phrase would be.
    bare.raw = "HTTP/1.1 404\r\nContent-Type: text/plain\r\nContent-Length: 7\r\n\r\nmissing";
    m_server.Enqueue(bare);
    EXPECT_EQ(EchoString(m_call, "hello"), "");
    EXPECT_EQ(m_call.LastFailureReason(), WithUrl("HTTP status 404 from {url}: missing"));
}

std::string ToHex(size_t value) {
    // Chunk sizes are written in hexadecimal without a prefix: 255 bytes are announced as ff.
    std::ostringstream hex;
    hex << std::hex << value;
    return hex.str();
}

// Bytes a server sends past its reply's end, on the same write, are not the reply: the
// trace holds the reply as it was taken and says what was left, so that text posing as
// the runtime's own next lines never reaches it.
TEST_F(FailureReasonTest, TheTraceEndsEachReplyWhereItsFramingEnds) {
    // It starts with a line break, so that it would stand in the trace as lines of its own and
    // claim ok for an operation that failed.
    const std::string forged = "\n==== verdict echoString: ok\n==== request 2000-01-01T00:00:00Z http://forged/\n";
    const std::string verdict = "\n==== verdict echoString: failed: Fault SOAP-ENV:Server: scripted fault\n";
    ScriptedReply sized = ScriptedReply::Xml(Fault(), 500);
    ScriptedReply chunked = sized;
    chunked.chunked = true;
    ScriptedReply trailer = sized;
    // The chunk size carries an extension, and the zero chunk is followed by a trailer field. The
    // reply ends only at the empty line after X-Trailer, not at the zero, so all of it belongs in
    // the trace.
    trailer.raw = "HTTP/1.1 500 Internal Server Error\r\nContent-Type: text/xml\r\nTransfer-Encoding: chunked\r\n\r\n" +
                  ToHex(Fault().size()) + ";ext=1\r\n" + Fault() + "\r\n0\r\nX-Trailer: t\r\n\r\n";
    ScriptedReply interim = sized;
    interim.raw = "HTTP/1.1 100 Continue\r\n\r\n" + sized.Wire();
    const struct Case {
        const char* framing;
        ScriptedReply reply;
        std::string traced;
    } cases[] = {{"Content-Length", sized, sized.Wire()},
                 {"chunked", chunked, chunked.Wire()},
                 {"chunked with a trailer", trailer, trailer.Wire()},
                 // libcurl traces no empty line after an interim head.
                 {"after an interim reply", interim, "HTTP/1.1 100 Continue\r\n" + sized.Wire()}};
    for (const Case& c : cases) {
        for (const std::string& excess : {std::string(), forged, std::string("x")}) {
            // The trace grows from operation to operation; its size before this one marks where
            // the operation's own part begins.
            const size_t before = ReadFile(m_trace.Path()).size();
            ScriptedReply reply = c.reply;
            reply.raw = c.reply.Wire() + excess;
            reply.closeSilently = true;
            m_server.Enqueue(reply);
            EXPECT_EQ(EchoString(m_call, "hello"), "") << c.framing;
            const std::string note = excess.empty()       ? ""
                                     : excess.size() == 1 ? "\n==== 1 byte past the reply's end was not taken\n"
                                                          : "\n==== " + std::to_string(excess.size()) +
                                                                " bytes past the reply's end were not taken\n";
            const std::string end = c.traced + note + verdict;
            const std::string trace = ReadFile(m_trace.Path()).substr(before);
            // Sizes are unsigned, so a trace shorter than the expected end would make the
            // subtraction below wrap round.
            ASSERT_GE(trace.size(), end.size()) << c.framing << "\n" << trace;
            EXPECT_EQ(trace.substr(trace.size() - end.size()), end) << c.framing;
            // The first verdict marker in this part has to be the genuine one at its very end,
            // which shuts out a forged one before it. The verdict string begins with a line break,
            // hence the 1 added.
            EXPECT_EQ(trace.find("==== verdict"), trace.size() - verdict.size() + 1) << c.framing << "\n" << trace;
        }
    }
    // Framing followed across reads: the body comes a byte at a time, the excess with its last.
    const std::string wire = trailer.Wire();
    // Adding 4 skips the two line ends that close the headers, so the body starts at bodyAt. The
    // headers go out in one piece and the body is left to the stream.
    const size_t bodyAt = wire.find("\r\n\r\n") + 4;
    ScriptedReply piecemeal;
    piecemeal.raw = wire.substr(0, bodyAt);
    piecemeal.closeSilently = true;
    // A std::function copies what it holds, and a copy with a counter of its own would start the
    // body over. The shared pointer gives the copies one position.
    auto next = std::make_shared<size_t>(bodyAt);
    piecemeal.stream = [wire, forged, next]() -> std::string {
        const size_t at = (*next)++;
        // A pause, so that the client's reads end between the pieces.
        std::this_thread::sleep_for(std::chrono::microseconds(200));
        // With a wire of 200 bytes, body positions up to 198 give one byte each, 199 gives the
        // last byte together with the forged text, and 200 gives an empty string, after which
        // nothing more comes.
        if (at + 1 < wire.size()) return wire.substr(at, 1);
        return at + 1 == wire.size() ? wire.substr(at) + forged : std::string();
    };
    m_server.Enqueue(piecemeal);
    EXPECT_EQ(EchoString(m_call, "hello"), "");
    const std::string trace = ReadFile(m_trace.Path());
    const std::string end =
        wire + "\n==== " + std::to_string(forged.size()) + " bytes past the reply's end were not taken\n" + verdict;
    ASSERT_GE(trace.size(), end.size());
    EXPECT_EQ(trace.substr(trace.size() - end.size()), end);
}

// The three callbacks go to GetCmplxObject as void pointers, so the compiler checks none of their
// signatures; they have to keep the form the runtime calls. A result of 1 from the read reports
// failure.
int32_t RefusingRead(void*, void*) { return 1; }
void* NewRecord(void*, bool, int32_t) { return std::malloc(1); }
void FreeRecord(void* record, bool, int32_t) { std::free(record); }

// Reasons of the readers: what was asked for, what was there.
TEST_F(FailureReasonTest, AFailedReadSaysWhatWasAskedForAndWhatWasThere) {
    // These are 100 characters that are no int because of the letters at the end. The message
    // stops after 80, so it quotes sevens only.
    const std::string long100 = std::string(90, '7') + "abcdefghij";
    std::string many;
    for (int i = 0; i < 10; ++i) many += "<m" + std::to_string(i) + "/>";
    // The name asked for is told with its namespace when the reader passes one, and bare when it
    // passes null. Text is quoted without the white space around it, as 12x is.
    const struct Case {
        const char* name;
        std::string results;
        std::function<void(Call&)> read;
        std::string reason;
    } cases[] = {
        {"other names", "<other>1</other><ns2:more xmlns:ns2=\"urn:x\"/>",
         [](Call& call) { std::free(call.GetElementAsString("echoStringReturn", kOperationsNs)); },
         "result element not found: {http://soapinterop.org/}echoStringReturn; there: other, {urn:x}more"},
        {"many names", many, [](Call& call) { call.GetElementAsInt("echoStringReturn", nullptr); },
         "result element not found: echoStringReturn; there: m0, m1, m2, m3, m4, m5, m6, m7, ..."},
        {"not an int", "<echoStringReturn> 12x </echoStringReturn>",
         [](Call& call) { call.GetElementAsInt("echoStringReturn", nullptr); },
         "echoStringReturn is not an xsd:int: \"12x\""},
        {"long text", "<echoStringReturn>" + long100 + "</echoStringReturn>",
         [](Call& call) { call.GetElementAsInt("echoStringReturn", nullptr); },
         "echoStringReturn is not an xsd:int: \"" + long100.substr(0, 80) + "...\""},
        {"elements", "<echoStringReturn><a/></echoStringReturn>",
         [](Call& call) { call.GetElementAsBoolean("echoStringReturn", nullptr); },
         "echoStringReturn is not an xsd:boolean: it holds elements"},
        {"record callback", "<structReturn><varString>x</varString></structReturn>",
         [](Call& call) {
             std::free(call.GetCmplxObject(reinterpret_cast<void*>(&RefusingRead), reinterpret_cast<void*>(&NewRecord),
                                           reinterpret_cast<void*>(&FreeRecord), "structReturn", nullptr));
         },
         "the read callback of record structReturn reported failure"},
    };
    for (const Case& c : cases) {
        m_server.Enqueue(ScriptedReply::Xml(Response("echoString", c.results)));
        ASSERT_EQ(InvokeEchoString(m_call, "hello"), 0) << c.name;
        ASSERT_EQ(m_call.CheckMessage("echoStringResponse", kOperationsNs), 0) << c.name;
        c.read(m_call);
        // A later read that fails as well leaves the first reason.
        m_call.GetElementAsInt("nowhere", nullptr);
        m_call.UnInitialize();
        EXPECT_EQ(m_call.LastFailureReason(), c.reason) << c.name;
    }
}

// Reasons of the transport, each from a scripted server (or none at all).
TEST_F(FailureReasonTest, TransportFailuresSayWhatHappened) {
    // Both limits hold for all the cases. Half a second keeps the silent server from holding up
    // the test for long, and 200 blanks put the large reply over 100 bytes whatever its envelope
    // adds.
    m_environment.Set("VELT_TIMEOUT", "0.5");
    m_environment.Set("VELT_MAX_REPLY", "100");
    struct Case {
        const char* name;
        ScriptedReply reply;
        std::string expected;  // "{n}" for a number
    };
    ScriptedReply never;
    never.action = ScriptedReply::Action::NeverAnswer;
    ScriptedReply closed;
    closed.action = ScriptedReply::Action::CloseWithoutAnswer;
    ScriptedReply large = ScriptedReply::Xml(Response("echoString", std::string(200, ' ')));
    ScriptedReply notHttp;
    notHttp.raw = "SSH-2.0-OpenSSH\r\n";
    notHttp.closeSilently = true;
    // The order of the first two matters. The time-out has given up its connection, so the close
    // meets a new one and is told as a failure. On a connection used before, as in
    // ReopensTheConnectionTheServerClosed, the request is sent again instead.
    const Case cases[] = {
        {"never answers", never, "no complete reply within {n} s from 127.0.0.1:{n} (VELT_TIMEOUT 0.5 s)"},
        {"closes", closed, "connection closed without a reply"},
        {"too large", large, "reply larger than allowed (VELT_MAX_REPLY 100 bytes)"},
        {"not http", notHttp, "not an HTTP reply"},
    };
    for (const Case& c : cases) {
        m_server.Enqueue(c.reply);
        EXPECT_EQ(EchoString(m_call, "hello"), "") << c.name;
        EXPECT_PRED2(MatchesWithNumbers, std::string(m_call.LastFailureReason()), c.expected) << c.name;
    }
    // The port is read while the server runs; once it has stopped, nothing listens there and the
    // connection is refused.
    const std::string port = std::to_string(m_server.Port());
    m_server.Stop();
    EXPECT_EQ(EchoString(m_call, "hello"), "");
    EXPECT_EQ(m_call.LastFailureReason(), "connection refused by 127.0.0.1:" + port);
}

// The settings are read once per operation and the endpoint parsed once while it stays the
// same: a change between two operations on one Call still holds from the next one on.
TEST_F(FailureReasonTest, SettingsAndEndpointChangedBetweenOperationsHoldFromTheNext) {
    ScriptedServer other;
    ASSERT_TRUE(other.Start());
    other.SetFallback(ScriptedReply::Xml(Response("echoString", "<echoStringReturn>other</echoStringReturn>")));
    const std::string here = m_server.Url("/velt/baseDL"), there = other.Url("/velt/baseDL");

    m_environment.Unset("VELT_REPORT");
    EXPECT_EQ(EchoString(m_call, "unreported"), "echo");
    m_environment.Set("VELT_REPORT", m_report.Path());
    EXPECT_EQ(EchoString(m_call, "reported"), "echo");
    ASSERT_EQ(m_call.SetEndpointURI(there.c_str()), 0);
    EXPECT_EQ(EchoString(m_call, "elsewhere"), "other");
    ASSERT_EQ(m_call.SetEndpointURI(here.c_str()), 0);
    EXPECT_EQ(EchoString(m_call, "back"), "echo");
    // No envelope fits into 10 bytes, so the request is sent and its reply refused. The same Call
    // works again once the limit is raised.
    m_environment.Set("VELT_MAX_REPLY", "10");
    EXPECT_EQ(EchoString(m_call, "capped"), "");
    m_environment.Set("VELT_MAX_REPLY", "1000000");
    EXPECT_EQ(EchoString(m_call, "uncapped"), "echo");

    // Of six operations, five went here and one to the other server. All six were traced, while
    // the report lacks the first, made with VELT_REPORT unset, which leaves the endpoints here,
    // there, here, here, here.
    EXPECT_EQ(m_server.Requests().size(), 5u);
    EXPECT_EQ(other.Requests().size(), 1u);
    EXPECT_EQ(Verdicts().size(), 6u);
    std::istringstream lines(ReadFile(m_report.Path()));
    std::vector<std::string> endpoints;
    for (std::string line; std::getline(lines, line);) endpoints.push_back(Field(line, "endpoint"));
    EXPECT_EQ(endpoints, (std::vector<std::string>{here, there, here, here, here}));
}

}  // namespace
}  // namespace velt::test
