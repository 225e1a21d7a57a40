// Why an operation failed: its first reason, the verdict line in the trace, the report
// line, and what a library user can ask the Call. Against a scripted loopback server.
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "NumberPlaceholders.h"
#include "ScriptedCallTest.h"
#include "TestFiles.h"

namespace velt::test {
namespace {

// Sends the trace and the report of each test to two files of its own. GoogleTest builds a new
// fixture for every test, so the line counts below cover the operations of one test only.
class FailureReasonTest : public ScriptedCallTest {
protected:
    void SetUp() override {
        ScriptedCallTest::SetUp();
        m_environment.Set("VELT_TRACE", m_trace.Path());
        m_environment.Set("VELT_REPORT", m_report.Path());
    }

    // The verdict lines of the trace, in order.
    std::vector<std::string> Verdicts() const {
        // Reads the whole file again on each call, so the result holds every verdict since the
        // test began and not just those since the last look. rfind with position 0 matches at the
        // start of a line only; the same words further inside a traced line do not count.
        std::vector<std::string> verdicts;
        std::istringstream lines(ReadFile(m_trace.Path()));
        for (std::string line; std::getline(lines, line);)
            if (line.rfind("==== verdict ", 0) == 0) verdicts.push_back(line);
        return verdicts;
    }

    TemporaryFile m_trace{"velt-trace"};
    TemporaryFile m_report{"velt-report"};
};

TEST_F(FailureReasonTest, EachOperationEndsWithOneVerdictAndOneReportLine) {
    // Only the first call has a queued reply. The second falls through to the server's standing
    // answer, whose value is "echo", so one Call is seen to fail and then recover.
    m_server.Enqueue(ScriptedReply::Xml(Fault(), 500));
    EXPECT_EQ(EchoString(m_call, "hello"), "");
    EXPECT_EQ(EchoString(m_call, "hello"), "echo");

    EXPECT_EQ(Verdicts(),
              (std::vector<std::string>{"==== verdict echoString: failed: Fault SOAP-ENV:Server: scripted fault",
                                        "==== verdict echoString: ok"}));
    const std::vector<RecordedRequest> requests = m_server.Requests();
    ASSERT_EQ(requests.size(), 2u);
    const std::string endpoint = m_server.Url("/velt/baseDL");
    // Builds a full report line in which only the elapsed milliseconds are left open as {n}. The
    // byte counts are exact: they are the sizes of the request and reply bodies, without HTTP
    // headers.
    auto expected = [&endpoint](const std::string& verdict, const std::string& reason, size_t request, size_t reply) {
        return "{\"operation\":\"echoString\",\"soapAction\":\"baseDL#echoString\",\"endpoint\":\"" + endpoint +
               "\",\"verdict\":\"" + verdict + "\",\"reason\":\"" + reason +
               "\",\"milliseconds\":{n},\"requestBytes\":" + std::to_string(request) +
               ",\"replyBytes\":" + std::to_string(reply) + "}";
    };
    // Has to equal the server's standing reply byte for byte, because its size is compared with
    // replyBytes.
    const std::string okReply = Response("echoString", "<echoStringReturn>echo</echoStringReturn>");
    std::istringstream lines(ReadFile(m_report.Path()));
    std::string first, second, extra;
    ASSERT_TRUE(std::getline(lines, first) && std::getline(lines, second));
    // A third line would mean that an operation was reported twice.
    EXPECT_FALSE(std::getline(lines, extra)) << extra;
    EXPECT_PRED2(MatchesWithNumbers, first,
                 expected("failed", "Fault SOAP-ENV:Server: scripted fault", requests[0].body.size(), Fault().size()));
    EXPECT_PRED2(MatchesWithNumbers, second, expected("ok", "", requests[1].body.size(), okReply.size()));
}

// Failures that never reach the wire are told all the same.
TEST_F(FailureReasonTest, FailuresBeforeTheWireAreToldToo) {
    Call unusable;
    // The refused endpoint makes Initialize fail as well, and the reason still names the URI. No
    // operation name was given by then, which is why the verdict line has nothing between
    // "verdict" and the colon. That line is expected while the object is still alive, so it does
    // not depend on the destructor.
    unusable.SetProtocol(PROTOCOL_HTTP);
    EXPECT_NE(unusable.SetEndpointURI("ftp://127.0.0.1/velt"), 0);
    EXPECT_NE(unusable.Initialize(PROVIDER_OBJECT_LITERAL, 0), 0);
    EXPECT_STREQ(unusable.LastFailureReason(), "unusable endpoint URI \"ftp://127.0.0.1/velt\"");

    // U+0007 is not a character XML 1.0 allows, not even as a character reference, so the request
    // cannot be written and the server must see nothing.
    EXPECT_EQ(EchoString(m_call, "bell \x07"), "");
    EXPECT_TRUE(m_server.Requests().empty());
    EXPECT_EQ(
        Verdicts(),
        (std::vector<std::string>{
            "==== verdict : failed: unusable endpoint URI \"ftp://127.0.0.1/velt\"",
            "==== verdict echoString: failed: request not written: parameter \"inputString\" is not a value XML 1.0 can "
            "carry as its type"}));
}

// The reply is well formed but answers another operation, so the call itself succeeds and
// CheckMessage is the first step to fail. The two reads after it fail too, and neither may replace
// the wrapper reason or add a second verdict.
TEST_F(FailureReasonTest, TheFirstReasonOfAnOperationStays) {
    m_server.Enqueue(ScriptedReply::Xml(Response("echoInteger", "<echoIntegerReturn>5</echoIntegerReturn>")));
    ASSERT_EQ(InvokeEchoString(m_call, "hello"), 0);
    EXPECT_NE(m_call.CheckMessage("echoStringResponse", kOperationsNs), 0);
    const std::string wrapper =
        "wrong response wrapper: expected {http://soapinterop.org/}echoStringResponse, found "
        "{http://soapinterop.org/}echoIntegerResponse";
    // The reason can be read before UnInitialize and must be the same after it. Comparing with a
    // std::string compares the text and not the pointers.
    EXPECT_EQ(m_call.LastFailureReason(), wrapper) << "asked mid-operation";
    std::free(m_call.GetElementAsString("echoStringReturn", nullptr));
    m_call.GetElementAsInt("nowhere", nullptr);
    m_call.UnInitialize();
    EXPECT_EQ(m_call.LastFailureReason(), wrapper);
    EXPECT_EQ(Verdicts(), std::vector<std::string>{"==== verdict echoString: failed: " + wrapper});
}

// A success neither sets nor clears the reason. After failure and then success the 404 text is
// still there, so a non-empty reason does not mean that the latest operation failed; callers must
// judge that by the operation's own result.
TEST_F(FailureReasonTest, TheCallKeepsTheReasonOfItsLastFailedOperation) {
    EXPECT_STREQ(m_call.LastFailureReason(), "");
    EXPECT_EQ(EchoString(m_call, "hello"), "echo");
    EXPECT_STREQ(m_call.LastFailureReason(), "");
    m_server.Enqueue([] {
        ScriptedReply reply;
        reply.status = 404;
        // The blank first line, the indentation and the second line are there to be dropped: the
        // reason quotes the first line that has text, trimmed.
        reply.body = "\n  <html><body>Not Found</body></html>\nsecond line";
        return reply;
    }());
    EXPECT_EQ(EchoString(m_call, "hello"), "");
    EXPECT_STREQ(m_call.LastFailureReason(), "HTTP status 404: <html><body>Not Found</body></html>");
    EXPECT_EQ(EchoString(m_call, "hello"), "echo");
    EXPECT_STREQ(m_call.LastFailureReason(), "HTTP status 404: <html><body>Not Found</body></html>");
    // A copy shares settings only.
    Call copy(m_call);
    EXPECT_STREQ(copy.LastFailureReason(), "");
}

// A non-zero return is how a read callback reports failure. It never touches the record, so
// NewRecord can hand out a single byte; FreeRecord releases it with the matching free.
int32_t RefusingRead(void*, void*) { return 1; }
void* NewRecord(void*, bool, int32_t) { return std::malloc(1); }
void FreeRecord(void* record, bool, int32_t) { std::free(record); }

// Reasons of the readers: what was asked for, what was there.
TEST_F(FailureReasonTest, AFailedReadSaysWhatWasAskedForAndWhatWasThere) {
    // 100 characters, of which a reason quotes the first 80 followed by "...". The letters start
    // at position 90 and so must not show up.
    const std::string long100 = std::string(90, '7') + "abcdefghij";
    // Ten elements, m0 to m9: the reason lists eight names and then "...".
    std::string many;
    for (int i = 0; i < 10; ++i) many += "<m" + std::to_string(i) + "/>";
    // `results` is what goes inside the response wrapper, `read` makes the one failing read, and
    // `reason` is the exact text expected. The " 12x " case also shows that the surrounding blanks
    // are trimmed before the value is quoted.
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
             // The callbacks travel as void*, so the compiler cannot check their signatures; they
             // must be kept in step with the runtime by hand.
             std::free(call.GetCmplxObject(reinterpret_cast<void*>(&RefusingRead), reinterpret_cast<void*>(&NewRecord),
                                           reinterpret_cast<void*>(&FreeRecord), "structReturn", nullptr));
         },
         "the read callback of record structReturn reported failure"},
    };
    // All cases share one Call. UnInitialize ends each operation, so the next case starts with no
    // first reason and records its own. The two assertions make sure that the reason comes from
    // the read and not from an earlier step.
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
    // Half a second keeps the never-answering case short, and it holds for the other cases too.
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
    // The 200 blanks alone exceed the cap of 100 bytes, whatever the envelope around them adds.
    ScriptedReply large = ScriptedReply::Xml(Response("echoString", std::string(200, ' ')));
    ScriptedReply notHttp;
    notHttp.raw = "SSH-2.0-OpenSSH\r\n";
    notHttp.closeSilently = true;
    const Case cases[] = {
        {"never answers", never, "no complete reply within {n} s (VELT_TIMEOUT 0.5 s)"},
        {"closes", closed, "connection closed without a reply"},
        {"too large", large, "reply larger than allowed (VELT_MAX_REPLY 100 bytes)"},
        {"not http", notHttp, "not an HTTP reply"},
    };
    for (const Case& c : cases) {
        m_server.Enqueue(c.reply);
        EXPECT_EQ(EchoString(m_call, "hello"), "") << c.name;
        // The time-out reason contains a measured time, so it is matched with {n}; texts without a
        // placeholder must match as they are.
        EXPECT_PRED2(MatchesWithNumbers, std::string(m_call.LastFailureReason()), c.expected) << c.name;
    }
    // Comes last because the cases above need the server. With nothing listening on the port any
    // more, the connection is refused.
    m_server.Stop();
    EXPECT_EQ(EchoString(m_call, "hello"), "");
    EXPECT_STREQ(m_call.LastFailureReason(), "connection refused");
}

// The settings are read once per operation and the endpoint parsed once while it stays the
// same: a change between two operations on one Call still holds from the next one on.
TEST_F(FailureReasonTest, SettingsAndEndpointChangedBetweenOperationsHoldFromTheNext) {
    ScriptedServer other;
    ASSERT_TRUE(other.Start());
    other.SetFallback(ScriptedReply::Xml(Response("echoString", "<echoStringReturn>other</echoStringReturn>")));
    const std::string here = m_server.Url("/velt/baseDL"), there = other.Url("/velt/baseDL");

    // The trace stays on while the report is off, so this operation adds a verdict but no report
    // line. That is why six verdicts stand against five endpoints at the end.
    m_environment.Unset("VELT_REPORT");
    EXPECT_EQ(EchoString(m_call, "unreported"), "echo");
    m_environment.Set("VELT_REPORT", m_report.Path());
    EXPECT_EQ(EchoString(m_call, "reported"), "echo");
    ASSERT_EQ(m_call.SetEndpointURI(there.c_str()), 0);
    EXPECT_EQ(EchoString(m_call, "elsewhere"), "other");
    ASSERT_EQ(m_call.SetEndpointURI(here.c_str()), 0);
    EXPECT_EQ(EchoString(m_call, "back"), "echo");
    // The cap concerns the reply, so the capped request still reaches the server. It receives
    // unreported, reported, back, capped and uncapped, five in all, and the other server one.
    m_environment.Set("VELT_MAX_REPLY", "10");
    EXPECT_EQ(EchoString(m_call, "capped"), "");
    m_environment.Set("VELT_MAX_REPLY", "1000000");
    EXPECT_EQ(EchoString(m_call, "uncapped"), "echo");

    EXPECT_EQ(m_server.Requests().size(), 5u);
    EXPECT_EQ(other.Requests().size(), 1u);
    EXPECT_EQ(Verdicts().size(), 6u);
    std::istringstream lines(ReadFile(m_report.Path()));
    std::vector<std::string> endpoints;
    for (std::string line; std::getline(lines, line);) {
        // 12 is the length of "endpoint":" with its three quotes and the colon, so `start` is the
        // first character of the URL and the next quote ends it.
        const size_t start = line.find("\"endpoint\":\"") + 12;
        endpoints.push_back(line.substr(start, line.find('"', start) - start));
    }
    EXPECT_EQ(endpoints, (std::vector<std::string>{here, there, here, here, here}));
}

}  // namespace
}  // namespace velt::test
