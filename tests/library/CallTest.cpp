// Call's operation cycle against a scripted server: set-up failures, how replies decide
// the outcome, what survives an operation, connections of copies.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "ScriptedCallTest.h"

namespace velt::test {
namespace {

using CallTest = ScriptedCallTest;

// Without a usable endpoint the operation still starts, so that it is told under its name,
// and its Invoke fails; an unknown provider fails Initialize itself.
TEST(CallSettings, InvokeNeedsAUsableEndpointAndInitializeAKnownProvider) {
    Call call;
    // Runs one whole operation on the shared Call and hands back Invoke's result. The operation is
    // closed before returning, so that the next check starts with none open, and Initialize is
    // expected to succeed even while no endpoint can be used.
    auto invoke = [&call] {
        EXPECT_EQ(call.Initialize(PROVIDER_OBJECT_LITERAL, 0), 0);
        call.SetOperation("echoVoid", "http://soapinterop.org/");
        const int32_t result = call.Invoke();
        call.UnInitialize();
        return result;
    };
    EXPECT_NE(invoke(), 0) << "no endpoint yet";
    EXPECT_NE(call.SetProtocol(static_cast<VELT_PROTOCOL_TYPE>(2)), 0);
    EXPECT_EQ(call.SetProtocol(PROTOCOL_HTTP), 0);

    for (const char* usable : {"http://127.0.0.1:8080/velt/baseDL", "https://example.test/x", "http://host"}) {
        EXPECT_EQ(call.SetEndpointURI(usable), 0) << usable;
        EXPECT_EQ(call.Initialize(PROVIDER_OBJECT_LITERAL, 0), 0) << usable;
        EXPECT_EQ(call.Initialize(PROVIDER_FLAT_ENCODED, 0), 0) << usable;
        for (int provider : {0, 2, 3, 5}) {
            EXPECT_NE(call.Initialize(static_cast<PROVIDERTYPE>(provider), 0), 0) << provider;
        }
        // Nothing is open: the verdict of the last operation, which an unknown provider ended.
        EXPECT_NE(call.UnInitialize(), 0);
    }
    for (const char* unusable : {"", "ftp://host/x", "http://", "http:///path", "127.0.0.1:80/velt", "velt/baseDL",
                                 "http://exa mple/", "http://127.0.0.1:abc/velt/baseDL"}) {
        // A good endpoint goes in first on each pass. Without it the failing Invoke below would
        // prove nothing, since the Call could simply have had no endpoint to lose.
        ASSERT_EQ(call.SetEndpointURI("http://127.0.0.1/"), 0);
        EXPECT_NE(call.SetEndpointURI(unusable), 0) << unusable;
        // The endpoint set before is gone: nothing goes to an address the tester replaced.
        EXPECT_NE(invoke(), 0) << unusable;
    }
    EXPECT_NE(call.SetEndpointURI(nullptr), 0);
}

TEST_F(CallTest, InvokeOutsideAnOperationSendsNothing) {
    EXPECT_NE(m_call.Invoke(), 0);
    ASSERT_EQ(InvokeEchoString(m_call, "a"), 0);
    m_call.UnInitialize();
    EXPECT_NE(m_call.Invoke(), 0);
    EXPECT_EQ(m_server.Requests().size(), 1u);
}

TEST_F(CallTest, UnusableSetUpFailsTheOperationWithoutSending) {
    using Misuse = void (*)(Call&);
    // Each entry spoils one thing between SetOperation and Invoke. Only the two SOAPAction entries
    // look at a setter's own result; for the others Invoke is the place where the failure has to
    // show.
    const Misuse misuses[] = {
        [](Call& call) { call.SetSOAPVersion(static_cast<SOAP_VERSIONTag>(1)); },
        [](Call& call) { EXPECT_NE(call.SetTransportProperty(TRANSPORT_SOAP_ACTION, "a\r\nX-Injected: 1"), 0); },
        [](Call& call) { EXPECT_NE(call.SetTransportProperty(TRANSPORT_SOAP_ACTION, nullptr), 0); },
        [](Call& call) { call.AddParameter(nullptr, "inputInteger", SCHEMA_INT); },
        [](Call& call) { call.AddBasicArrayParameter(nullptr, SCHEMA_INT, "inputIntegerArray"); },
        [](Call& call) { call.AddCmplxParameter(nullptr, nullptr, nullptr, "inputStruct", ""); },
        [](Call& call) { call.SetOperation(nullptr, kOperationsNs); },
        // A string that XML 1.0 cannot carry.
        [](Call& call) {
            // AddParameter gets the address of this pointer, and Invoke runs only after the lambda
            // has returned. An ordinary local would be gone by then, so the pointer is static.
            static char* control = const_cast<char*>("bell\a");
            call.AddParameter(&control, "inputString", SCHEMA_STRING);
        },
    };
    for (const Misuse misuse : misuses) {
        ASSERT_EQ(m_call.Initialize(PROVIDER_OBJECT_LITERAL, 0), 0);
        m_call.SetOperation("echoString", kOperationsNs);
        misuse(m_call);
        EXPECT_NE(m_call.Invoke(), 0);
        m_call.UnInitialize();
    }
    // An operation without a name cannot go out either.
    ASSERT_EQ(m_call.Initialize(PROVIDER_OBJECT_LITERAL, 0), 0);
    EXPECT_NE(m_call.Invoke(), 0);
    m_call.UnInitialize();
    // Eight misuses and the nameless operation make nine failed operations, and not one may reach
    // the server. The count is taken before the closing EchoString, which does send.
    EXPECT_EQ(m_server.Requests().size(), 0u);
    // The failures belonged to their operations only.
    EXPECT_EQ(EchoString(m_call, "after"), "echo");
}

TEST_F(CallTest, OnlyA200EnvelopeWithoutFaultSucceeds) {
    struct Case {
        int status;
        std::string body;
        bool succeeds;
    };
    const std::string response = Response("echoString", "<echoStringReturn>echo</echoStringReturn>");
    // The whole response appears under several statuses, so that the status alone makes the
    // difference: 200 succeeds while 500, 404 and 302 fail with the same body. Under 200 the body
    // decides: a Fault, an Envelope in no namespace, one in the SOAP 1.2 namespace and one cut in
    // half all fail.
    const Case cases[] = {
        {200, response, true},
        {200, Fault(), false},
        {500, Fault(), false},
        {500, response, false},
        {404, response, false},
        {302, response, false},
        {202, "", false},
        {200, "", false},
        {200, "not XML at all", false},
        {200, "<html><body>It works!</body></html>", false},
        {200, "<Envelope><Body/></Envelope>", false},
        {200, "<env:Envelope xmlns:env=\"http://www.w3.org/2003/05/soap-envelope\"><env:Body/></env:Envelope>", false},
        {200, response.substr(0, response.size() / 2), false},
    };
    for (const Case& c : cases) {
        m_server.Enqueue(ScriptedReply::Xml(c.body, c.status));
        const int32_t invoked = InvokeEchoString(m_call, "x");
        EXPECT_EQ(invoked == 0, c.succeeds) << c.status << " " << c.body;
        // A failed Invoke leaves nothing to read, even where the body would have answered both
        // reads: the 500, 404 and 302 cases that carry the right wrapper and element still have to
        // give an error and null.
        if (invoked != 0) {
            EXPECT_NE(m_call.CheckMessage("echoStringResponse", kOperationsNs), 0);
            EXPECT_EQ(m_call.GetElementAsString("echoStringReturn", nullptr), nullptr);
        }
        m_call.UnInitialize();
    }
}

TEST_F(CallTest, ReadsForwardToTheReplyUntilUnInitialize) {
    m_server.Enqueue(
        ScriptedReply::Xml(Response("echoString", "<echoStringReturn>echo &amp; more</echoStringReturn>")));
    ASSERT_EQ(InvokeEchoString(m_call, "x"), 0);
    EXPECT_EQ(m_call.CheckMessage("echoStringResponse", kOperationsNs), 0);
    EXPECT_NE(m_call.CheckMessage("echoIntegerResponse", kOperationsNs), 0);
    // The failed check just before does not close the reply: the element can still be read, with
    // its entity decoded to a plain ampersand.
    char* text = m_call.GetElementAsString("echoStringReturn", nullptr);
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, "echo & more");
    m_call.UnInitialize();
    // What the runtime handed back is the caller's: still readable after UnInitialize.
    EXPECT_STREQ(text, "echo & more");
    // The text is released with free, so the string handed back has to come from malloc or a
    // function that allocates like it.
    std::free(text);

    // Nothing of the reply is left.
    EXPECT_NE(m_call.CheckMessage("echoStringResponse", kOperationsNs), 0);
    EXPECT_EQ(m_call.GetElementAsString("echoStringReturn", nullptr), nullptr);
    EXPECT_EQ(m_call.GetElementAsInt("echoStringReturn", nullptr), 0);
    EXPECT_EQ(m_call.GetAttributeAsString("id", nullptr), nullptr);
    const Velt_Array array = m_call.GetBasicArray(SCHEMA_STRING, "echoStringReturn", nullptr);
    EXPECT_EQ(array.elements, nullptr);
    EXPECT_EQ(array.count, 0);
    EXPECT_EQ(m_call.GetCmplxObject(nullptr, nullptr, nullptr, "structReturn", ""), nullptr);
    // A tm has no null to return, so a missing date is told by a structure whose bytes are all
    // zero.
    const tm time = m_call.GetElementAsDateTime("echoStringReturn", nullptr);
    const tm zero{};
    EXPECT_EQ(std::memcmp(&time, &zero, sizeof time), 0);
}

TEST_F(CallTest, NothingOfAnOperationSurvivesIntoTheNext) {
    ASSERT_EQ(InvokeEchoString(m_call, "first operation"), 0);
    m_call.UnInitialize();

    ASSERT_EQ(m_call.Initialize(PROVIDER_OBJECT_LITERAL, 0), 0);
    // This operation sets neither a SOAPAction nor a parameter, so anything of the kind in its
    // request could only be left over from the first one.
    m_call.SetOperation("echoVoid", kOperationsNs);
    ASSERT_EQ(m_call.Invoke(), 0);
    m_call.UnInitialize();

    const auto requests = m_server.Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[1].Header("SOAPAction"), "\"\"");
    EXPECT_EQ(requests[1].body.find("first operation"), std::string::npos) << requests[1].body;
    EXPECT_EQ(requests[1].body.find("inputString"), std::string::npos) << requests[1].body;
    EXPECT_NE(requests[1].body.find("echoVoid"), std::string::npos) << requests[1].body;
    // ... except the connection.
    EXPECT_EQ(requests[1].connection, requests[0].connection);
}

TEST_F(CallTest, OperationsShareOneConnection) {
    for (int i = 0; i < 25; ++i) ASSERT_EQ(EchoString(m_call, "again"), "echo") << i;
    EXPECT_EQ(m_server.Requests().size(), 25u);
    EXPECT_EQ(m_server.ConnectionCount(), 1);
}

TEST_F(CallTest, ReopensTheConnectionTheServerClosed) {
    ScriptedReply closing = ScriptedReply::Xml(Response("echoString", "<echoStringReturn>echo</echoStringReturn>"));
    closing.closeSilently = true;
    ScriptedReply dropped;
    dropped.action = ScriptedReply::Action::CloseWithoutAnswer;
    m_server.Enqueue(closing);
    ASSERT_EQ(EchoString(m_call, "1"), "echo");
    ASSERT_EQ(EchoString(m_call, "2"), "echo");
    // The first operation uses connection 1, which closes after its reply, so the second opens
    // connection 2. The dropped reply then closes connection 2 on the third request; the Call has
    // to send it again on connection 3, where the fallback reply answers. Hence three connections
    // and no failure seen by the caller.
    m_server.Enqueue(dropped);
    ASSERT_EQ(EchoString(m_call, "3"), "echo");
    EXPECT_EQ(m_server.ConnectionCount(), 3);
}

TEST_F(CallTest, CopiesKeepTheEndpointButNotTheConnection) {
    ASSERT_EQ(EchoString(m_call, "original"), "echo");
    Call copy(m_call);
    Call assigned;
    assigned = m_call;
    for (Call* call : {&copy, &assigned, &m_call, &copy, &assigned}) ASSERT_EQ(EchoString(*call, "x"), "echo");

    const auto requests = m_server.Requests();
    ASSERT_EQ(requests.size(), 6u);
    EXPECT_EQ(m_server.ConnectionCount(), 3);
    // Request 0 is the original's, and requests 1 to 5 follow the order of the loop: copy,
    // assigned, original, copy, assigned. So 3 pairs with 0, 4 with 1 and 5 with 2, each Call
    // staying on its own connection.
    EXPECT_EQ(requests[3].connection, requests[0].connection);
    EXPECT_EQ(requests[4].connection, requests[1].connection);
    EXPECT_EQ(requests[5].connection, requests[2].connection);
    EXPECT_NE(requests[1].connection, requests[0].connection);
    EXPECT_NE(requests[2].connection, requests[0].connection);
    EXPECT_NE(requests[2].connection, requests[1].connection);
    for (const auto& request : requests) EXPECT_EQ(request.target, "/velt/baseDL");
}

TEST_F(CallTest, CopyTakenMidOperationStartsIdle) {
    ASSERT_EQ(InvokeEchoString(m_call, "x"), 0);
    // The copy is taken while the original holds a reply. It gets neither that reply nor the open
    // operation, so its check and its Invoke fail, and the original can still be checked
    // afterwards.
    Call copy(m_call);
    EXPECT_NE(copy.CheckMessage("echoStringResponse", kOperationsNs), 0);
    EXPECT_NE(copy.Invoke(), 0);
    EXPECT_EQ(m_call.CheckMessage("echoStringResponse", kOperationsNs), 0);
    m_call.UnInitialize();
}

}  // namespace
}  // namespace velt::test
