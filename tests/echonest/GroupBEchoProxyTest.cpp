// GroupBEchoProxy's call cycles over a mock Call: what it sends, what it reads, and what
// it does when a step of the cycle fails.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <ostream>
#include <string>

#include "GroupBEchoProxy.h"
#include "Interop.h"
#include "MockCall.h"
#include "UntypedCallback.h"

namespace velt::test {
namespace {

using ::testing::_;
using ::testing::AnyNumber;
using ::testing::InSequence;
using ::testing::IsNull;
using ::testing::Return;
using ::testing::StrEq;
using ::testing::StrictMock;

constexpr const char* kUrl = "http://127.0.0.1:9/velt/groupBDL";

class GroupBEchoProxyTest : public ::testing::Test {
protected:
    GroupBEchoProxyTest() {
        EXPECT_CALL(*m_call, SetProtocol(PROTOCOL_HTTP));
        EXPECT_CALL(*m_call, SetEndpointURI(StrEq(kUrl)));
        m_proxy = std::make_unique<GroupBEchoProxy>(m_call, kUrl);
        ::testing::Mock::VerifyAndClearExpectations(m_call);
    }

    // Initialize up to SetOperation, as every operation begins.
    void ExpectStart(const std::string& operation) {
        EXPECT_CALL(*m_call, Initialize(PROVIDER_OBJECT_LITERAL, 0)).WillOnce(Return(0));
        EXPECT_CALL(*m_call, SetTransportProperty(TRANSPORT_SOAP_ACTION, StrEq("groupBDL#" + operation)));
        EXPECT_CALL(*m_call, SetSOAPVersion(SOAP_V11));
        EXPECT_CALL(*m_call, SetOperation(StrEq(operation), StrEq(INTEROP_OPERATIONS_NS)));
    }

    void ExpectExchange(const std::string& operation) {
        EXPECT_CALL(*m_call, Invoke()).WillOnce(Return(0));
        EXPECT_CALL(*m_call, CheckMessage(StrEq(operation + "Response"), StrEq(INTEROP_OPERATIONS_NS)))
            .WillOnce(Return(0));
    }

    StrictMock<MockCall>* m_call = new StrictMock<MockCall>;  // owned by the proxy
    std::unique_ptr<GroupBEchoProxy> m_proxy;
};

TEST_F(GroupBEchoProxyTest, EchoStructAsSimpleTypesReadsStringIntFloatInThisOrder) {
    SOAPStruct input;
    {
        InSequence order;
        ExpectStart("echoStructAsSimpleTypes");
        EXPECT_CALL(*m_call, AddCmplxParameter(&input, UntypedCallback(&WriteSOAPStruct),
                                               UntypedCallback(&FreeSOAPStruct), StrEq("inputStruct"), StrEq("")));
        ExpectExchange("echoStructAsSimpleTypes");
        EXPECT_CALL(*m_call, GetElementAsString(StrEq("String"), IsNull())).WillOnce([](const char*, const char*) {
            return strdup("echoed");
        });
        EXPECT_CALL(*m_call, GetElementAsInt(StrEq("Int"), IsNull())).WillOnce(Return(5000));
        EXPECT_CALL(*m_call, GetElementAsFloat(StrEq("Float"), IsNull())).WillOnce(Return(12345.6787109375f));
        EXPECT_CALL(*m_call, UnInitialize());
    }
    char* text = nullptr;
    int32_t integer = 0;
    float real = 0.0f;
    m_proxy->echoStructAsSimpleTypes(&input, &text, &integer, &real);
    EXPECT_STREQ(text, "echoed");
    EXPECT_EQ(integer, 5000);
    EXPECT_EQ(real, 12345.6787109375f);
    std::free(text);
}

TEST_F(GroupBEchoProxyTest, EchoSimpleTypesAsStructSendsFloatIntegerStringAndReadsARecord) {
    const char* sent = "content of string passed";
    auto* returned = new SOAPStruct;
    {
        InSequence order;
        ExpectStart("echoSimpleTypesAsStruct");
        EXPECT_CALL(*m_call, AddParameter(_, StrEq("inputFloat"), SCHEMA_FLOAT))
            .WillOnce([](void* value, const char*, XSDTYPETag) { EXPECT_EQ(*static_cast<float*>(value), 1.5f); });
        EXPECT_CALL(*m_call, AddParameter(_, StrEq("inputInteger"), SCHEMA_INT))
            .WillOnce([](void* value, const char*, XSDTYPETag) { EXPECT_EQ(*static_cast<int32_t*>(value), 42); });
        EXPECT_CALL(*m_call, AddParameter(_, StrEq("inputString"), SCHEMA_STRING))
            .WillOnce([sent](void* value, const char*, XSDTYPETag) {
                EXPECT_EQ(*static_cast<const char**>(value), sent);  // the address of the string pointer
            });
        ExpectExchange("echoSimpleTypesAsStruct");
        EXPECT_CALL(*m_call, GetCmplxObject(UntypedCallback(&ReadSOAPStruct), UntypedCallback(&NewSOAPStruct),
                                            UntypedCallback(&FreeSOAPStruct), StrEq("echoSimpleTypesAsStructReturn"),
                                            StrEq(INTEROP_TYPES_NS)))
            .WillOnce(Return(returned));
        EXPECT_CALL(*m_call, UnInitialize());
    }
    SOAPStruct* result = m_proxy->echoSimpleTypesAsStruct(1.5f, 42, sent);
    EXPECT_EQ(result, returned);
    delete result;
}

TEST_F(GroupBEchoProxyTest, EchoNestedStructSendsAndReadsASOAPStructStruct) {
    SOAPStructStruct input;
    auto* returned = new SOAPStructStruct;
    {
        InSequence order;
        ExpectStart("echoNestedStruct");
        EXPECT_CALL(*m_call,
                    AddCmplxParameter(&input, UntypedCallback(&WriteSOAPStructStruct),
                                      UntypedCallback(&FreeSOAPStructStruct), StrEq("inputStruct"), StrEq("")));
        ExpectExchange("echoNestedStruct");
        EXPECT_CALL(
            *m_call,
            GetCmplxObject(UntypedCallback(&ReadSOAPStructStruct), UntypedCallback(&NewSOAPStructStruct),
                           UntypedCallback(&FreeSOAPStructStruct), StrEq("outputStruct"), StrEq(INTEROP_TYPES_NS)))
            .WillOnce(Return(returned));
        EXPECT_CALL(*m_call, UnInitialize());
    }
    SOAPStructStruct* result = m_proxy->echoNestedStruct(&input);
    EXPECT_EQ(result, returned);
    delete result;
}

TEST_F(GroupBEchoProxyTest, EchoNestedArraySendsAndReadsASOAPArrayStruct) {
    SOAPArrayStruct input;
    {
        InSequence order;
        ExpectStart("echoNestedArray");
        EXPECT_CALL(*m_call,
                    AddCmplxParameter(&input, UntypedCallback(&WriteSOAPArrayStruct),
                                      UntypedCallback(&FreeSOAPArrayStruct), StrEq("inputArrayStruct"), StrEq("")));
        ExpectExchange("echoNestedArray");
        // A missing result comes back as null, unchanged.
        EXPECT_CALL(*m_call, GetCmplxObject(UntypedCallback(&ReadSOAPArrayStruct), UntypedCallback(&NewSOAPArrayStruct),
                                            UntypedCallback(&FreeSOAPArrayStruct), StrEq("outputArrayStruct"),
                                            StrEq(INTEROP_TYPES_NS)))
            .WillOnce(Return(nullptr));
        EXPECT_CALL(*m_call, UnInitialize());
    }
    EXPECT_EQ(m_proxy->echoNestedArray(&input), nullptr);
}

// Each operation, run on fixed inputs; true when it reported failure (null, or the
// outputs of echoStructAsSimpleTypes untouched).
struct OperationCase {
    const char* name;
    std::function<bool(GroupBEchoProxy&)> runFails;
};

void PrintTo(const OperationCase& operation, std::ostream* out) { *out << operation.name; }

const OperationCase kOperations[] = {
    {"echoStructAsSimpleTypes",
     [](GroupBEchoProxy& proxy) {
         SOAPStruct input;
         char untouched[] = "untouched";
         char* text = untouched;
         int32_t integer = -7;
         float real = -7.5f;
         proxy.echoStructAsSimpleTypes(&input, &text, &integer, &real);
         return text == untouched && integer == -7 && real == -7.5f;
     }},
    {"echoSimpleTypesAsStruct",
     [](GroupBEchoProxy& proxy) { return proxy.echoSimpleTypesAsStruct(1.0f, 1, "text") == nullptr; }},
    {"echoNestedStruct",
     [](GroupBEchoProxy& proxy) {
         SOAPStructStruct input;
         return proxy.echoNestedStruct(&input) == nullptr;
     }},
    {"echoNestedArray",
     [](GroupBEchoProxy& proxy) {
         SOAPArrayStruct input;
         return proxy.echoNestedArray(&input) == nullptr;
     }},
};

class GroupBEchoProxyFailure : public GroupBEchoProxyTest, public ::testing::WithParamInterface<OperationCase> {
protected:
    // The calls before Invoke, in any detail: the tests above pin them down.
    void AllowStartAndParameters() {
        EXPECT_CALL(*m_call, Initialize(_, _)).WillOnce(Return(0));
        EXPECT_CALL(*m_call, SetTransportProperty(_, _)).Times(AnyNumber());
        EXPECT_CALL(*m_call, SetSOAPVersion(_)).Times(AnyNumber());
        EXPECT_CALL(*m_call, SetOperation(_, _)).Times(AnyNumber());
        EXPECT_CALL(*m_call, AddCmplxParameter(_, _, _, _, _)).Times(AnyNumber());
        EXPECT_CALL(*m_call, AddParameter(_, _, _)).Times(AnyNumber());
    }
};

TEST_P(GroupBEchoProxyFailure, FailedInitializeCallsNothingElse) {
    EXPECT_CALL(*m_call, Initialize(_, _)).WillOnce(Return(1));
    EXPECT_TRUE(GetParam().runFails(*m_proxy));
}

TEST_P(GroupBEchoProxyFailure, FailedInvokeStillUninitializesAndReadsNothing) {
    AllowStartAndParameters();
    {
        InSequence order;
        EXPECT_CALL(*m_call, Invoke()).WillOnce(Return(-1));
        EXPECT_CALL(*m_call, UnInitialize());
    }
    EXPECT_TRUE(GetParam().runFails(*m_proxy));
}

TEST_P(GroupBEchoProxyFailure, FailedCheckMessageStillUninitializesAndReadsNothing) {
    AllowStartAndParameters();
    {
        InSequence order;
        EXPECT_CALL(*m_call, Invoke()).WillOnce(Return(0));
        EXPECT_CALL(*m_call, CheckMessage(_, _)).WillOnce(Return(3));
        EXPECT_CALL(*m_call, UnInitialize());
    }
    EXPECT_TRUE(GetParam().runFails(*m_proxy));
}

INSTANTIATE_TEST_SUITE_P(EveryOperation, GroupBEchoProxyFailure, ::testing::ValuesIn(kOperations),
                         [](const ::testing::TestParamInfo<OperationCase>& info) { return info.param.name; });

TEST(GroupBEchoProxyWithoutCall, EveryOperationFails) {
    GroupBEchoProxy proxy(nullptr, kUrl);
    for (const OperationCase& operation : kOperations) {
        EXPECT_TRUE(operation.runFails(proxy)) << operation.name;
    }
}

}  // namespace
}  // namespace velt::test
