// velt-interop against servers that misbehave in one operation: whatever that reply holds,
// its own cell is failed with a reason, and every other cell keeps its own exchange and
// verdict.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "InteropRuns.h"
#include "MisbehavingServer.h"
#include "ScriptedServer.h"

namespace velt::test {
namespace {

// An echoString reply whose return value is `value`, as XML text.
std::string EchoStringReply(const std::string& value) {
    return "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\"><SOAP-ENV:Body>"
           "<ns1:echoStringResponse xmlns:ns1=\"http://soapinterop.org/\"><echoStringReturn>" +
           value + "</echoStringReturn></ns1:echoStringResponse></SOAP-ENV:Body></SOAP-ENV:Envelope>";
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

struct Misbehaviour {
    const char* name;
    ScriptedReply reply;
    std::string reason;  // how echoString's cell's reason begins
};

void PrintTo(const Misbehaviour& misbehaviour, std::ostream* out) { *out << misbehaviour.name; }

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

class HostileServerRunTest : public testing::TestWithParam<Misbehaviour> {
protected:
    TempDir m_dir{"velt-interop-hostile"};
};

// The run of echocore against a server whose echoString misbehaves: that cell fails with
// the reason expected, all thirteen others are ok.
TEST_P(HostileServerRunTest, OnlyItsOwnCellFails) {
    const Misbehaviour& c = GetParam();
    const auto server = MisbehavingServer::Start("baseDL#echoString", [&](const std::string&) { return c.reply; });
    ASSERT_TRUE(server) << "the server did not start";
    WriteFile(m_dir.File("endpoints.txt"), "hostile http://127.0.0.1:" + server->Port() + " echocore\n");
    const ProgramResult run = RunInterop(m_dir, {m_dir.File("endpoints.txt"), "-o", m_dir.File("report"), "--quiet"});
    EXPECT_EQ(run.exitCode, 1) << run.err;
    for (const char escape : {'\x1b', '\x9b'}) EXPECT_EQ(run.err.find(escape), std::string::npos) << run.err;
    const nlohmann::json report = nlohmann::json::parse(ReadFile(m_dir.File("report/report.json")));
    const nlohmann::json& cells = report["servers"][0]["cells"];
    ASSERT_EQ(cells.size(), 14u);
    for (const nlohmann::json& cell : cells) {
        const std::string operation = cell["operation"], verdict = cell["verdict"], reason = cell["reason"];
        if (operation == "echoString") {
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
        Misbehaviour{"TraceLinesInAnEcho", ScriptedReply::Xml(EchoStringReply(kForgedTrace)), "sent \"hello world\", got "},
        Misbehaviour{"TraceLinesInChunks", Chunked(ScriptedReply::Xml(EchoStringReply(kForgedTrace))), "sent \"hello world\", got "},
        Misbehaviour{"TraceLinesInAFault", ScriptedReply::Xml(FaultReply(kForgedTrace), 500),
                     "Fault SOAP-ENV:Server"},
        Misbehaviour{"TraceLinesInAReplyEndedByItsClose", Closing(ScriptedReply::Xml(EchoStringReply(kForgedTrace))),
                     "sent \"hello world\", got "}),
    [](const testing::TestParamInfo<Misbehaviour>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace velt::test
