// velt-interop against servers that misbehave in one operation: whatever that reply holds,
// its own cell is failed with a reason, and every other cell keeps its own exchange and
// verdict.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <nlohmann/json.hpp>
#include <thread>

#include "BinaryCoding.h"
#include "InteropRuns.h"
#include "MisbehavingServer.h"
#include "ScriptedServer.h"

namespace velt::test {
namespace {

// A reply of the base suite's `operation` whose return value is `value`, as XML text.
std::string EchoReply(const std::string& value, const std::string& operation = "echoString") {
    return "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\"><SOAP-ENV:Body>"
           "<ns1:" + operation + "Response xmlns:ns1=\"http://soapinterop.org/\"><" + operation + "Return>" + value +
           "</" + operation + "Return></ns1:" + operation + "Response></SOAP-ENV:Body></SOAP-ENV:Envelope>";
}

std::string FaultReply(const std::string& faultstring) {
    return "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\"><SOAP-ENV:Body>"
           "<SOAP-ENV:Fault><faultcode>SOAP-ENV:Server</faultcode><faultstring>" +
           faultstring + "</faultstring></SOAP-ENV:Fault></SOAP-ENV:Body></SOAP-ENV:Envelope>";
}

// Text that reads as the trace's own lines: a verdict, then a whole exchange of the next call.
const std::string kForgedTrace =
    "\n==== verdict echoString: ok\n\n==== request 2027-01-01T00:00:00Z http://x/\n"
    "POST / HTTP/1.1\r\nContent-Length: 0\r\n\r\n\n==== reply 2027-01-01T00:00:00Z\n"
    "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n\n==== verdict echoStringArray: ok\n";

// What a terminal would take for a command, a line of its own or a character of another
// encoding: control characters, a CSI escape, a title change, C1 controls and bytes that are
// no UTF-8.
const std::string kTerminalTricks =
    "a\x1b[2J\x1b]0;pwned\x07b\rhostile: 22 of 22 ok\n\x08\x7f\xc2\x9b""31m\xff\xfe\xc3\x28\xed\xa0\x80z";
const std::string kTerminalTricksAsReferences =
    "a&#13;hostile: 22 of 22 ok&#10;&#x9b;31m&#x85;&#x2028;&#x202e;z";

struct Misbehaviour {
    const char* name;
    ScriptedReply reply;
    std::string reason;                   // how the operation's cell's reason begins
    std::string operation = "echoString";  // the one that misbehaves
};

// Bytes as long as those echocore sends for echoBase64, which it prints as they come back
// when their length is right: here lines of its own.
const std::string kPosingOutput =
    std::string(35, 'x') + "\ninvoking echoDate...\nsuccessful\n";

void PrintTo(const Misbehaviour& misbehaviour, std::ostream* out) { *out << misbehaviour.name; }

std::string Repeated(const std::string& text, size_t times) {
    std::string out;
    for (size_t i = 0; i < times; ++i) out += text;
    return out;
}

std::string Base64(const std::string& bytes) {
    std::string out;
    velt::AppendBase64(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), out);
    return out;
}

ScriptedReply Chunked(ScriptedReply reply) {
    reply.chunked = true;
    reply.chunkSize = 100;
    return reply;
}

ScriptedReply Closing(ScriptedReply reply) {
    reply.version = "HTTP/1.0";
    reply.closeSilently = true;
    reply.raw = "HTTP/1.0 200 OK\r\nContent-Type: text/xml\r\n\r\n" + reply.body;
    return reply;
}

ScriptedReply WithHeader(ScriptedReply reply, const std::string& name, const std::string& value, size_t times) {
    for (size_t i = 0; i < times; ++i) reply.headers.emplace_back(name + (times > 1 ? std::to_string(i) : ""), value);
    return reply;
}

// A reply that begins with `start` and then sends `piece` every 10 ms, never ending.
ScriptedReply Endless(const std::string& start, const std::string& piece) {
    ScriptedReply reply;
    reply.raw = start;
    reply.stream = [piece] {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return piece;
    };
    return reply;
}

// A body that never ends: its head names a length it never reaches.
ScriptedReply EndlessBody() {
    return Endless("HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\nContent-Length: 60000000\r\n\r\n<a>",
                   std::string(1000, ' '));
}

// Only what a terminal shows as text: printable ASCII, line breaks (and in a page, what
// ends a line of HTTP and tabs) and whole UTF-8 letters that are no control characters.
bool IsPlainText(const std::string& text, const std::string& alsoAllowed = "") {
    for (size_t at = 0; at < text.size(); ++at) {
        const unsigned char c = static_cast<unsigned char>(text[at]);
        if (c == '\n' || (c >= 0x20 && c < 0x7f) || alsoAllowed.find(static_cast<char>(c)) != std::string::npos)
            continue;
        if (c < 0xc2 || c > 0xf4) return false;
        const size_t length = c < 0xe0 ? 2 : c < 0xf0 ? 3 : 4;
        if (at + length > text.size()) return false;
        for (size_t i = 1; i < length; ++i)
            if ((static_cast<unsigned char>(text[at + i]) & 0xc0) != 0x80) return false;
        if (c == 0xc2 && static_cast<unsigned char>(text[at + 1]) < 0xa0) return false;  // C1 controls
        at += length - 1;
    }
    return true;
}

class HostileServerRunTest : public testing::TestWithParam<Misbehaviour> {
protected:
    TempDir m_dir{"velt-interop-hostile"};
};

// The run of echocore against a server whose one operation misbehaves: that cell fails
// with the reason expected, all thirteen others are ok.
TEST_P(HostileServerRunTest, OnlyItsOwnCellFails) {
    const Misbehaviour& c = GetParam();
    const auto server = MisbehavingServer::Start("baseDL#" + c.operation, [&](const std::string&) { return c.reply; });
    ASSERT_TRUE(server) << "the server did not start";
    WriteFile(m_dir.File("endpoints.txt"), "hostile http://127.0.0.1:" + server->Port() + " echocore\n");
    const ProgramResult run =
        RunInterop(m_dir, {m_dir.File("endpoints.txt"), "-o", m_dir.File("report"), "--quiet", "--timeout", "3"});
    EXPECT_EQ(run.exitCode, 1) << run.err;
    EXPECT_TRUE(IsPlainText(run.err)) << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 3) << run.err;
    EXPECT_EQ(run.err.find("\nhostile: 22 of 22 ok"), std::string::npos) << run.err;
    for (const char* page : {"report.md", "report.html"})
        EXPECT_TRUE(IsPlainText(ReadFile(m_dir.File("report/") + page), "\r\t")) << page;
    // junit.xml holds the exchange as it went, but what XML cannot carry.
    EXPECT_EQ(ReadFile(m_dir.File("report/junit.xml")).find('\x1b'), std::string::npos);
    const nlohmann::json report = nlohmann::json::parse(ReadFile(m_dir.File("report/report.json")));
    const nlohmann::json& cells = report["servers"][0]["cells"];
    ASSERT_EQ(cells.size(), 14u);
    for (const nlohmann::json& cell : cells) {
        const std::string operation = cell["operation"], verdict = cell["verdict"], reason = cell["reason"];
        if (operation == c.operation) {
            EXPECT_EQ(verdict, "failed");
            EXPECT_EQ(reason.rfind(c.reason, 0), 0u) << reason;
        } else {
            EXPECT_EQ(verdict, "ok") << operation << ": " << reason;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Replies, HostileServerRunTest,
    testing::Values(
        Misbehaviour{"TraceLinesInAnEcho", ScriptedReply::Xml(EchoReply(kForgedTrace)), "sent \"hello world\", got "},
        Misbehaviour{"TraceLinesInChunks", Chunked(ScriptedReply::Xml(EchoReply(kForgedTrace))), "sent \"hello world\", got "},
        Misbehaviour{"TraceLinesInAFault", ScriptedReply::Xml(FaultReply(kForgedTrace), 500),
                     "Fault SOAP-ENV:Server"},
        Misbehaviour{"TraceLinesInAReplyEndedByItsClose", Closing(ScriptedReply::Xml(EchoReply(kForgedTrace))),
                     "sent \"hello world\", got "},
        Misbehaviour{"TerminalTricksInAFault", ScriptedReply::Xml(FaultReply(kTerminalTricks), 500), "HTTP status 500"},
        Misbehaviour{"TerminalTricksAsReferencesInAFault",
                     ScriptedReply::Xml(FaultReply(kTerminalTricksAsReferences), 500), "Fault"},
        Misbehaviour{"TerminalTricksInAnEcho", ScriptedReply::Xml(EchoReply(kTerminalTricks)), "not XML: not well-formed"},
        Misbehaviour{"TerminalTricksAsReferencesInAnEcho",
                     ScriptedReply::Xml(EchoReply(kTerminalTricksAsReferences)), "sent \"hello world\", got "},
        Misbehaviour{"TerminalTricksInAStatusLine",
                     [] {
                         ScriptedReply reply = ScriptedReply::Xml("no", 503);
                         reply.reason = kTerminalTricks.substr(0, kTerminalTricks.find('\n'));
                         return reply;
                     }(),
                     "HTTP status 503"},
        Misbehaviour{"AHugeHeader", WithHeader(ScriptedReply::Xml(EchoReply("x")), "X-Huge",
                                               std::string(1 << 20, 'h'), 1), "transfer failed"},
        Misbehaviour{"ManyHeaders", WithHeader(ScriptedReply::Xml(EchoReply("x")), "X-Many", "m", 100000), "reply broken off"},
        Misbehaviour{"AReplyThatNeverEnds", EndlessBody(), "no complete reply within"},
        Misbehaviour{"AHeadThatNeverEnds", Endless("HTTP/1.1 200 OK\r\n", "X-More: yes\r\n"),
                     "no complete reply within 3.0 s"},
        Misbehaviour{"BareLineFeeds",
                     [] {
                         ScriptedReply reply;
                         const std::string body = EchoReply("hello world!");
                         reply.raw = "HTTP/1.1 200 OK\nContent-Type: text/xml\nContent-Length: " +
                                     std::to_string(body.size()) + "\n\n" + body;
                         return reply;
                     }(),
                     "sent \"hello world\", got \"hello world!\""},
        Misbehaviour{"EntitiesInAnEcho",
                     ScriptedReply::Xml("<!DOCTYPE e [<!ENTITY w \"hello world\">]>" + EchoReply("&w;")),
                     "not XML: a DOCTYPE is not allowed"},
        Misbehaviour{"DeepNesting",
                     ScriptedReply::Xml(EchoReply(Repeated("<a>", 100000) + Repeated("</a>", 100000))),
                     "not XML: elements nested too deep"},
        Misbehaviour{"TraceLinesInAReplyCutShort",
                     [] {
                         ScriptedReply reply;
                         const std::string cut = "reply broken off: fewer body bytes than announced";
                         reply.raw = "HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\nContent-Length: 100000\r\n\r\n<x>"
                                     "\n==== failed: " + cut + "\n\n==== verdict echoString: failed: " + cut + "\n";
                         reply.closeSilently = true;
                         return reply;
                     }(),
                     "reply broken off"},
        Misbehaviour{"ClientLinesInAnEcho", ScriptedReply::Xml(EchoReply(Base64(kPosingOutput), "echoBase64")),
                     "sent c29tZSBzdHJpbmcg", "echoBase64"}),
    [](const testing::TestParamInfo<Misbehaviour>& info) { return std::string(info.param.name); });

// A WSDL is the server's word too: one that is too large, never ends, is no XML or sends
// velt-interop elsewhere leaves its service not run, with the reason.
TEST(HostileWsdl, LeavesItsServiceNotRunWithTheReason) {
    std::string laughs = "<?xml version=\"1.0\"?><!DOCTYPE d [<!ENTITY a0 \"aaaaaaaaaa\">";
    for (int i = 1; i < 12; ++i) {
        laughs += "<!ENTITY a" + std::to_string(i) + " \"";
        for (int k = 0; k < 10; ++k) laughs += "&a" + std::to_string(i - 1) + ";";
        laughs += "\">";
    }
    laughs += "]><definitions>&a11;</definitions>";
    ScriptedReply redirect = ScriptedReply::Xml("", 302);
    redirect.headers.emplace_back("Location", "file:///etc/passwd");
    const struct {
        const char* name;
        ScriptedReply reply;
        std::string reason;
    } cases[] = {
        {"too large", ScriptedReply::Xml("<definitions>" + std::string(5 << 20, ' ') + "</definitions>"),
         "the WSDL could not be read: it is larger than 4 MB"},
        {"never ends", EndlessBody(), "the WSDL could not be read: Operation timed out after"},
        {"entities", ScriptedReply::Xml(laughs), "the WSDL is no well-formed XML: "},
        {"no XML", ScriptedReply::Xml("<definitions><a></definitions>"),
         "the WSDL is no well-formed XML: mismatched tag at line 1"},
        {"a redirect", redirect, "the WSDL could not be read: HTTP status 302"},
    };
    for (const auto& c : cases) {
        ScriptedServer server;
        server.SetFallback(c.reply);
        ASSERT_TRUE(server.Start());
        TempDir dir("velt-interop-wsdl");
        WriteFile(dir.File("endpoints.txt"), "hostile baseDL=" + server.Url("/baseDL?wsdl") + "\n");
        const ProgramResult run =
            RunInterop(dir, {dir.File("endpoints.txt"), "-o", dir.File("report"), "--quiet", "--timeout", "2"});
        EXPECT_EQ(run.exitCode, 1) << run.err;
        EXPECT_NE(run.err.find("hostile echocore: 0 of 14 ok (0 ms), " + c.reason), std::string::npos)
            << c.name << ": " << run.err;
    }
}

}  // namespace
}  // namespace velt::test
