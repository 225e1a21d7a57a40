// Memory running out at every point of an operation: for N = 1, 2, ... the Nth heap
// allocation of the calling thread fails, until the operation no longer meets a failed
// one. Each time the operation must report failure, or succeed with the right results,
// and must neither throw, crash nor leak (the sanitizer build checks the leaks at exit).
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <new>
#include <string>

#include <velt/Call.h>
#include "FailingAllocator.h"
#include <velt/FlatBinding.h>
#include "ScopedEnvironment.h"
#include "ScriptedServer.h"
#include "TestRecords.h"

namespace velt::test {
namespace {

constexpr const char* kOps = "http://soapinterop.org/";
// No operation here comes near this many allocations; reaching it means the walk never ends.
constexpr int64_t kWalkLimit = 200000;

// What one run of an operation gave: whether it reported success, and whether every
// result it handed out was right (only meaningful on success).
struct Outcome {
    bool succeeded = false;
    bool resultsRight = false;
};

// Runs `operation` with allocation 1, 2, ... failing until a run meets no failed
// allocation; that run must succeed with the right results. `check` completes the
// outcome once allocations no longer fail.
void Walk(
    const char* what, const std::function<Outcome()>& operation,
    const std::function<void(Outcome&)>& check = [](Outcome&) {}) {
    for (int64_t n = 1; n < kWalkLimit; ++n) {
        Outcome outcome;
        bool threw = false;
        FailAllocation(n);
        try {
            outcome = operation();
        } catch (...) {
            threw = true;
        }
        bool failed = AllocationFailed();
        int64_t made = StopFailing();
        check(outcome);
        ASSERT_FALSE(threw) << what << ": an exception escaped when allocation " << n << " failed";
        if (outcome.succeeded) {
            ASSERT_TRUE(outcome.resultsRight)
                << what << ": success reported with wrong results when allocation " << n << " failed";
        }
        if (!failed) {
            EXPECT_TRUE(outcome.succeeded) << what << " fails with no allocation failed (" << made << " made)";
            return;
        }
    }
    FAIL() << what << ": still meeting failed allocations after " << kWalkLimit;
}

// The reply of the literal call below: a string, a string array and a record.
const std::string kReply =
    "<SOAP-ENV:Envelope xmlns:SOAP-ENV='http://schemas.xmlsoap.org/soap/envelope/'><SOAP-ENV:Body>"
    "<ns1:echoResponse xmlns:ns1='http://soapinterop.org/'>"
    "<text>returned text</text>"
    "<list><item>one</item><item>two</item><item>three</item></list>"
    "<record><varString>inner</varString><varInt>7</varInt><varFloat>0.5</varFloat></record>"
    "</ns1:echoResponse></SOAP-ENV:Body></SOAP-ENV:Envelope>";

// The reply of the encoded call below: a record holding a string array.
const std::string kEncodedReply =
    "<SOAP-ENV:Envelope xmlns:SOAP-ENV='http://schemas.xmlsoap.org/soap/envelope/'"
    " xmlns:SOAP-ENC='http://schemas.xmlsoap.org/soap/encoding/' xmlns:xsd='http://www.w3.org/2001/XMLSchema'"
    " xmlns:xsi='http://www.w3.org/2001/XMLSchema-instance' xmlns:ns2='http://soapinterop.org/xsd'><SOAP-ENV:Body>"
    "<ns1:echoResponse xmlns:ns1='http://soapinterop.org/'"
    " SOAP-ENV:encodingStyle='http://schemas.xmlsoap.org/soap/encoding/'>"
    "<return xsi:type='ns2:SOAPArrayStruct'><varString xsi:type='xsd:string'>inner</varString>"
    "<varInt xsi:type='xsd:int'>7</varInt><varFloat xsi:type='xsd:float'>0.5</varFloat>"
    "<varArray xsi:type='SOAP-ENC:Array' SOAP-ENC:arrayType='xsd:string[2]'>"
    "<item xsi:type='xsd:string'>one</item><item xsi:type='xsd:string'>two</item></varArray></return>"
    "</ns1:echoResponse></SOAP-ENV:Body></SOAP-ENV:Envelope>";

class AllocationWalk : public ::testing::Test {
protected:
    void SetUp() override {
        m_environment.BypassProxies();
        m_environment.UseRuntimeDefaults();
        ASSERT_TRUE(m_server.Start());
        m_server.SetHandler([this](const RecordedRequest& request) {
            std::lock_guard<std::mutex> lock(m_lock);
            m_lastBody = request.body;
            return ScriptedReply::Xml(request.target == "/encoded" ? kEncodedReply : kReply);
        });
        m_url = m_server.Url("/velt/baseDL");
    }
    void TearDown() override { m_server.Stop(); }

    std::string LastRequestBody() {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_lastBody;
    }

    // Forgets the last request; allocates nothing.
    void ForgetRequest() {
        std::lock_guard<std::mutex> lock(m_lock);
        m_lastBody.clear();
    }

    // Whether the request that went out last is the one a run without failures sends.
    bool RequestComplete() { return !m_reference.empty() && LastRequestBody() == m_reference; }

    // One whole document/literal operation on `call`, from Initialize to UnInitialize.
    Outcome LiteralOperation(CallBase& call) {
        Outcome outcome;
        if (call.Initialize(PROVIDER_OBJECT_LITERAL, 0) != 0) return outcome;
        bool sent = call.SetTransportProperty(TRANSPORT_SOAP_ACTION, "baseDL#echo") == 0;
        call.SetSOAPVersion(SOAP_V11);
        call.SetOperation("echo", kOps);
        char* text = const_cast<char*>("sent text");
        call.AddParameter(&text, "inputString", SCHEMA_STRING);
        int32_t numbers[] = {11, 22};
        Velt_Array array{numbers, 2};
        call.AddBasicArrayParameter(&array, SCHEMA_INT, "inputIntegerArray");
        TestStruct record{const_cast<char*>("record text"), 42, 1.5f};
        RecordCallbacks callbacks = LiteralStruct();
        call.AddCmplxParameter(&record, callbacks.write, callbacks.release, "inputStruct", nullptr);
        if (call.Invoke() != 0 || call.CheckMessage("echoResponse", kOps) != 0) {
            call.UnInitialize();
            return outcome;
        }

        char* returned = call.GetElementAsString("text", nullptr);
        Velt_Array list = call.GetBasicArray(SCHEMA_STRING, "list", nullptr);
        auto* read = static_cast<TestStruct*>(
            call.GetCmplxObject(callbacks.read, callbacks.create, callbacks.release, "record", nullptr));
        call.UnInitialize();

        auto** items = static_cast<char**>(list.elements);
        bool listRight = list.count == 3 && items != nullptr && items[0] && items[1] && items[2] &&
                         std::strcmp(items[0], "one") == 0 && std::strcmp(items[1], "two") == 0 &&
                         std::strcmp(items[2], "three") == 0;
        bool recordRight = read != nullptr && read->varString != nullptr &&
                           std::strcmp(read->varString, "inner") == 0 && read->varInt == 7 && read->varFloat == 0.5f;
        outcome.succeeded = returned != nullptr && list.elements != nullptr && read != nullptr;
        outcome.resultsRight =
            sent && returned != nullptr && std::strcmp(returned, "returned text") == 0 && listRight && recordRight;

        std::free(returned);
        for (int32_t i = 0; items != nullptr && i < list.count; ++i) std::free(items[i]);
        std::free(items);
        Release(callbacks, read);
        return outcome;
    }

    // One whole rpc/encoded operation through the flat table: a record with a string array
    // goes out, and one comes back.
    Outcome EncodedOperation(const FlatCall& flat) {
        const CallFunctions& call = *flat.table;
        void* instance = flat.instance;
        Outcome outcome;
        if (call.Initialize(instance, PROVIDER_FLAT_ENCODED, 0) != 0) return outcome;
        bool sent = call.SetTransportProperty(instance, TRANSPORT_SOAP_ACTION, "cgroupB#echo") == 0;
        call.SetSOAPVersion(instance, SOAP_V11);
        call.SetOperation(instance, "echo", kOps);
        char* strings[] = {const_cast<char*>("first"), const_cast<char*>("second")};
        TestArrayStruct record{const_cast<char*>("record text"), 42, 1.5f, Velt_Array{strings, 2}};
        RecordCallbacks callbacks = EncodedArrayStruct();
        call.AddCmplxParameter(instance, &record, callbacks.write, callbacks.release, "inputStruct", nullptr);
        if (call.Invoke(instance) != 0 || call.CheckMessage(instance, "echoResponse", kOps) != 0) {
            call.UnInitialize(instance);
            return outcome;
        }
        auto* read = static_cast<TestArrayStruct*>(
            call.GetCmplxObject(instance, callbacks.read, callbacks.create, callbacks.release, nullptr, nullptr));
        call.UnInitialize(instance);

        auto** items = read != nullptr ? static_cast<char**>(read->varArray.elements) : nullptr;
        outcome.succeeded = read != nullptr;
        outcome.resultsRight = sent && read != nullptr && read->varString != nullptr &&
                               std::strcmp(read->varString, "inner") == 0 && read->varInt == 7 &&
                               read->varArray.count == 2 && items != nullptr && items[0] && items[1] &&
                               std::strcmp(items[0], "one") == 0 && std::strcmp(items[1], "two") == 0;
        Release(callbacks, read);
        return outcome;
    }

    ScopedEnvironment m_environment;
    ScriptedServer m_server;
    std::string m_url;
    std::mutex m_lock;
    std::string m_lastBody;
    std::string m_reference;  // the request of a run without failures
};

TEST_F(AllocationWalk, GetStubObject) {
    Walk("GetStubObject", [this] {
        FlatCall* flat = GetStubObject(PROTOCOL_HTTP, m_url.c_str());
        return Outcome{flat != nullptr, flat == nullptr || (flat->instance != nullptr && flat->table != nullptr)};
    });
}

// A new call object, its endpoint, and one operation: writing the request, parsing the
// reply, reading a string, a string array and a record.
TEST_F(AllocationWalk, LiteralCallFromCreationToRelease) {
    {
        Call call;
        ASSERT_EQ(call.SetEndpointURI(m_url.c_str()), 0);
        ASSERT_TRUE(LiteralOperation(call).succeeded);
        m_reference = LastRequestBody();
    }
    Walk(
        "literal call",
        [this] {
            ForgetRequest();
            Outcome outcome;
            // Creating the object reports running out as any new expression does.
            Call* call = nullptr;
            try {
                call = new Call;
            } catch (const std::bad_alloc&) {
                return outcome;
            }
            if (call->SetProtocol(PROTOCOL_HTTP) == 0 && call->SetEndpointURI(m_url.c_str()) == 0)
                outcome = LiteralOperation(*call);
            delete call;
            return outcome;
        },
        [this](Outcome& outcome) {
            if (outcome.succeeded) outcome.resultsRight = outcome.resultsRight && RequestComplete();
        });
}

// A call object from GetStubObject, and one encoded operation through its table: writing
// a record with an array, parsing the reply, reading a record with an array.
TEST_F(AllocationWalk, EncodedCallThroughTheFlatTable) {
    const std::string url = m_server.Url("/encoded");
    {
        FlatCall* flat = GetStubObject(PROTOCOL_HTTP, url.c_str());
        ASSERT_NE(flat, nullptr);
        ASSERT_TRUE(EncodedOperation(*flat).succeeded);
        m_reference = LastRequestBody();
    }
    Walk(
        "encoded call",
        [this, &url] {
            ForgetRequest();
            FlatCall* flat = GetStubObject(PROTOCOL_HTTP, url.c_str());
            return flat != nullptr ? EncodedOperation(*flat) : Outcome{};
        },
        [this](Outcome& outcome) {
            if (outcome.succeeded) outcome.resultsRight = outcome.resultsRight && RequestComplete();
        });
}

}  // namespace
}  // namespace velt::test
