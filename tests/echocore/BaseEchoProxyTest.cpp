// The call cycle of every BaseEchoProxy method over a mock Call: names, namespaces, type
// codes and callbacks, and what each failing step leaves out.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>

#include "BaseEchoProxy.h"
#include "Interop.h"
#include "MockCall.h"
#include "Times.h"

namespace velt::test {
namespace {

using ::testing::InSequence;
using ::testing::IsNull;
using ::testing::Return;
using ::testing::StrEq;
using ::testing::StrictMock;
using ::testing::TestWithParam;
using ::testing::Truly;
using ::testing::ValuesIn;

constexpr const char* kEndpoint = "http://127.0.0.1:9/velt/baseDL";

// What the methods send, and the different values the mock answers with, so that a result
// is seen to come from the read.
const char* const kSentText = "hello world";
char g_sentElement[] = "sent element";
char g_echoedText[] = "echoed text";
char* g_sentStrings[] = {g_sentElement, g_sentElement};
char* g_echoedStrings[] = {g_echoedText};
int32_t g_sentInts[] = {0, 1};
int32_t g_echoedInts[] = {7};
float g_sentFloats[] = {0.0f, 1.1111f};
float g_echoedFloats[] = {7.5f};
SOAPStruct g_sentRecord;
SOAPStruct g_echoedRecord;
SOAPStruct g_sentRecords[2];
SOAPStruct g_echoedRecords[1];
unsigned char g_sentBytes[] = "sent bytes";
unsigned char g_echoedBytes[] = "echoed";
const tm kSentTime = UtcTime(2026, 12, 20, 6);
const tm kEchoedTime = [] {
    tm time = kSentTime;
    time.tm_sec = 30;
    return time;
}();

bool SameTime(const tm& a, const tm& b) { return TimeFields(a) == TimeFields(b); }

bool SameArray(const Velt_Array& a, const Velt_Array& b) { return a.elements == b.elements && a.count == b.count; }

template <typename Binary>
bool SameBinary(const Binary& a, const Binary& b) {
    return a.data == b.data && a.size == b.size;
}

// A value address that holds `expected`, compared by `same`.
template <typename T, typename Same>
auto Holds(T expected, Same same) {
    return Truly([expected, same](void* value) { return same(*static_cast<const T*>(value), expected); });
}
template <typename T>
auto Holds(T expected) {
    return Holds(expected, [](const T& a, const T& b) { return a == b; });
}

auto IsArray(Velt_Array expected) {
    return Truly([expected](Velt_Array* array) { return SameArray(*array, expected); });
}

template <typename Function>
void* Callback(Function* function) {
    return reinterpret_cast<void*>(function);
}

// One method of the proxy: how it adds its parameter and reads its result on the mock,
// and a call of it that checks its result, the mock's answer or else the failure result.
struct ProxyOperation {
    const char* name;
    const char* response;
    void (*expectParameter)(MockCall& call);
    void (*expectRead)(MockCall& call);
    void (*callAndCheck)(BaseEchoProxy& proxy, bool answered);
};

void PrintTo(const ProxyOperation& operation, std::ostream* out) { *out << operation.name; }

const ProxyOperation kOperations[] = {
    {"echoString", "echoStringResponse",
     [](MockCall& call) { EXPECT_CALL(call, AddParameter(Holds(kSentText), StrEq("inputString"), SCHEMA_STRING)); },
     [](MockCall& call) {
         EXPECT_CALL(call, GetElementAsString(StrEq("echoStringReturn"), IsNull())).WillOnce(Return(g_echoedText));
     },
     [](BaseEchoProxy& proxy, bool answered) {
         EXPECT_EQ(proxy.echoString(kSentText), answered ? g_echoedText : nullptr);
     }},
    {"echoStringArray", "echoStringArrayResponse",
     [](MockCall& call) {
         EXPECT_CALL(call,
                     AddBasicArrayParameter(IsArray({g_sentStrings, 2}), SCHEMA_STRING, StrEq("inputStringArray")));
     },
     [](MockCall& call) {
         EXPECT_CALL(call, GetBasicArray(SCHEMA_STRING, StrEq("echoStringArrayReturn"), IsNull()))
             .WillOnce(Return(Velt_Array{g_echoedStrings, 1}));
     },
     [](BaseEchoProxy& proxy, bool answered) {
         Velt_Array expected = answered ? Velt_Array{g_echoedStrings, 1} : Velt_Array{nullptr, 0};
         EXPECT_TRUE(SameArray(proxy.echoStringArray({g_sentStrings, 2}), expected));
     }},
    {"echoInteger", "echoIntegerResponse",
     [](MockCall& call) { EXPECT_CALL(call, AddParameter(Holds(int32_t{56}), StrEq("inputInteger"), SCHEMA_INT)); },
     [](MockCall& call) {
         EXPECT_CALL(call, GetElementAsInt(StrEq("echoIntegerReturn"), IsNull())).WillOnce(Return(57));
     },
     [](BaseEchoProxy& proxy, bool answered) { EXPECT_EQ(proxy.echoInteger(56), answered ? 57 : 0); }},
    {"echoIntegerArray", "echoIntegerArrayResponse",
     [](MockCall& call) {
         EXPECT_CALL(call, AddBasicArrayParameter(IsArray({g_sentInts, 2}), SCHEMA_INT, StrEq("inputIntegerArray")));
     },
     [](MockCall& call) {
         EXPECT_CALL(call, GetBasicArray(SCHEMA_INT, StrEq("echoIntegerArrayReturn"), IsNull()))
             .WillOnce(Return(Velt_Array{g_echoedInts, 1}));
     },
     [](BaseEchoProxy& proxy, bool answered) {
         Velt_Array expected = answered ? Velt_Array{g_echoedInts, 1} : Velt_Array{nullptr, 0};
         EXPECT_TRUE(SameArray(proxy.echoIntegerArray({g_sentInts, 2}), expected));
     }},
    {"echoFloat", "echoFloatResponse",
     [](MockCall& call) { EXPECT_CALL(call, AddParameter(Holds(1.4214f), StrEq("inputFloat"), SCHEMA_FLOAT)); },
     [](MockCall& call) {
         EXPECT_CALL(call, GetElementAsFloat(StrEq("echoFloatReturn"), IsNull())).WillOnce(Return(2.5f));
     },
     [](BaseEchoProxy& proxy, bool answered) { EXPECT_EQ(proxy.echoFloat(1.4214f), answered ? 2.5f : 0.0f); }},
    {"echoFloatArray", "echoFloatArrayResponse",
     [](MockCall& call) {
         EXPECT_CALL(call, AddBasicArrayParameter(IsArray({g_sentFloats, 2}), SCHEMA_FLOAT, StrEq("inputFloatArray")));
     },
     [](MockCall& call) {
         EXPECT_CALL(call, GetBasicArray(SCHEMA_FLOAT, StrEq("echoFloatArrayReturn"), IsNull()))
             .WillOnce(Return(Velt_Array{g_echoedFloats, 1}));
     },
     [](BaseEchoProxy& proxy, bool answered) {
         Velt_Array expected = answered ? Velt_Array{g_echoedFloats, 1} : Velt_Array{nullptr, 0};
         EXPECT_TRUE(SameArray(proxy.echoFloatArray({g_sentFloats, 2}), expected));
     }},
    {"echoStruct", "echoStructResponse",
     [](MockCall& call) {
         EXPECT_CALL(call, AddCmplxParameter(&g_sentRecord, Callback(&WriteSOAPStruct), Callback(&FreeSOAPStruct),
                                             StrEq("structInput"), StrEq("")));
     },
     [](MockCall& call) {
         EXPECT_CALL(call, GetCmplxObject(Callback(&ReadSOAPStruct), Callback(&NewSOAPStruct),
                                          Callback(&FreeSOAPStruct), StrEq("structReturn"), StrEq("")))
             .WillOnce(Return(&g_echoedRecord));
     },
     [](BaseEchoProxy& proxy, bool answered) {
         EXPECT_EQ(proxy.echoStruct(&g_sentRecord), answered ? &g_echoedRecord : nullptr);
     }},
    {"echoStructArray", "echoStructArrayResponse",
     [](MockCall& call) {
         EXPECT_CALL(call, AddCmplxArrayParameter(IsArray({g_sentRecords, 2}), Callback(&WriteSOAPStruct),
                                                  Callback(&FreeSOAPStruct), Callback(&SizeofSOAPStruct),
                                                  StrEq("structArray"), StrEq("")));
     },
     [](MockCall& call) {
         EXPECT_CALL(call, GetCmplxArray(Callback(&ReadSOAPStruct), Callback(&NewSOAPStruct), Callback(&FreeSOAPStruct),
                                         Callback(&SizeofSOAPStruct), StrEq("structArrayReturn"), StrEq("")))
             .WillOnce(Return(Velt_Array{g_echoedRecords, 1}));
     },
     [](BaseEchoProxy& proxy, bool answered) {
         Velt_Array expected = answered ? Velt_Array{g_echoedRecords, 1} : Velt_Array{nullptr, 0};
         EXPECT_TRUE(SameArray(proxy.echoStructArray({g_sentRecords, 2}), expected));
     }},
    {"echoVoid", "echoVoidResponse", [](MockCall&) {}, [](MockCall&) {},
     [](BaseEchoProxy& proxy, bool answered) { EXPECT_EQ(proxy.echoVoid() == 0, answered); }},
    {"echoBase64", "echoBase64Response",
     [](MockCall& call) {
         EXPECT_CALL(call, AddParameter(Holds(xsd__base64Binary{g_sentBytes, 10}, SameBinary<xsd__base64Binary>),
                                        StrEq("inputBase64"), SCHEMA_BASE64BINARY));
     },
     [](MockCall& call) {
         EXPECT_CALL(call, GetElementAsBase64Binary(StrEq("echoBase64Return"), IsNull()))
             .WillOnce(Return(xsd__base64Binary{g_echoedBytes, 6}));
     },
     [](BaseEchoProxy& proxy, bool answered) {
         auto expected = answered ? xsd__base64Binary{g_echoedBytes, 6} : xsd__base64Binary{nullptr, 0};
         EXPECT_TRUE(SameBinary(proxy.echoBase64({g_sentBytes, 10}), expected));
     }},
    {"echoDate", "echoDateResponse",
     [](MockCall& call) {
         EXPECT_CALL(call, AddParameter(Holds(kSentTime, SameTime), StrEq("inputDate"), SCHEMA_DATETIME));
     },
     [](MockCall& call) {
         EXPECT_CALL(call, GetElementAsDateTime(StrEq("echoDateReturn"), IsNull())).WillOnce(Return(kEchoedTime));
     },
     [](BaseEchoProxy& proxy, bool answered) {
         EXPECT_TRUE(SameTime(proxy.echoDate(kSentTime), answered ? kEchoedTime : tm{}));
     }},
    {"echoHexBinary", "echoHexBinaryResponse",
     [](MockCall& call) {
         EXPECT_CALL(call, AddParameter(Holds(xsd__hexBinary{g_sentBytes, 10}, SameBinary<xsd__hexBinary>),
                                        StrEq("inputHexBinary"), SCHEMA_HEXBINARY));
     },
     [](MockCall& call) {
         EXPECT_CALL(call, GetElementAsHexBinary(StrEq("echoHexBinaryReturn"), IsNull()))
             .WillOnce(Return(xsd__hexBinary{g_echoedBytes, 6}));
     },
     [](BaseEchoProxy& proxy, bool answered) {
         auto expected = answered ? xsd__hexBinary{g_echoedBytes, 6} : xsd__hexBinary{nullptr, 0};
         EXPECT_TRUE(SameBinary(proxy.echoHexBinary({g_sentBytes, 10}), expected));
     }},
    {"echoDecimal", "echoDecimalResponse",
     [](MockCall& call) { EXPECT_CALL(call, AddParameter(Holds(1234.56789), StrEq("inputDecimal"), SCHEMA_DECIMAL)); },
     [](MockCall& call) {
         EXPECT_CALL(call, GetElementAsDecimal(StrEq("echoDecimalReturn"), IsNull())).WillOnce(Return(99.25));
     },
     [](BaseEchoProxy& proxy, bool answered) { EXPECT_EQ(proxy.echoDecimal(1234.56789), answered ? 99.25 : 0.0); }},
    {"echoBoolean", "echoBooleanResponse",
     [](MockCall& call) {
         EXPECT_CALL(call, AddParameter(Holds(xsd__boolean{1}), StrEq("inputBoolean"), SCHEMA_BOOLEAN));
     },
     [](MockCall& call) {
         EXPECT_CALL(call, GetElementAsBoolean(StrEq("echoBooleanReturn"), IsNull())).WillOnce(Return(1));
     },
     [](BaseEchoProxy& proxy, bool answered) {
         // The mock answers true for a sent true, so the failure result is what tells them apart.
         EXPECT_EQ(proxy.echoBoolean(1), answered ? 1 : 0);
     }},
};

// Every expectation is strict and ordered; the proxy owns the mock, and deleting it checks
// that everything expected was called.
class ProxyCallCycle : public TestWithParam<ProxyOperation> {
protected:
    void SetUp() override {
        EXPECT_CALL(*m_call, SetProtocol(PROTOCOL_HTTP));
        EXPECT_CALL(*m_call, SetEndpointURI(StrEq(kEndpoint)));
        m_proxy = std::make_unique<BaseEchoProxy>(m_call, kEndpoint);
    }

    // From Initialize, which succeeds, to the parameter.
    void ExpectOpening() {
        const ProxyOperation& operation = GetParam();
        EXPECT_CALL(*m_call, Initialize(PROVIDER_OBJECT_LITERAL, 0)).WillOnce(Return(0));
        EXPECT_CALL(*m_call,
                    SetTransportProperty(TRANSPORT_SOAP_ACTION, StrEq(std::string("baseDL#") + operation.name)));
        EXPECT_CALL(*m_call, SetSOAPVersion(SOAP_V11));
        EXPECT_CALL(*m_call, SetOperation(StrEq(operation.name), StrEq(INTEROP_OPERATIONS_NS)));
        operation.expectParameter(*m_call);
    }

    void ExpectCheckMessage(int32_t result) {
        EXPECT_CALL(*m_call, CheckMessage(StrEq(GetParam().response), StrEq(INTEROP_OPERATIONS_NS)))
            .WillOnce(Return(result));
    }

    void CallAndCheck(bool answered) {
        GetParam().callAndCheck(*m_proxy, answered);
        m_proxy.reset();
    }

    InSequence m_sequence;
    StrictMock<MockCall>* m_call = new StrictMock<MockCall>;
    std::unique_ptr<BaseEchoProxy> m_proxy;
};

TEST_P(ProxyCallCycle, AnsweredCallRunsTheWholeCycleAndGivesWhatWasRead) {
    ExpectOpening();
    EXPECT_CALL(*m_call, Invoke()).WillOnce(Return(0));
    ExpectCheckMessage(0);
    GetParam().expectRead(*m_call);
    EXPECT_CALL(*m_call, UnInitialize());
    CallAndCheck(true);
}

TEST_P(ProxyCallCycle, FailedInitializeEndsTheMethodAtOnce) {
    EXPECT_CALL(*m_call, Initialize(PROVIDER_OBJECT_LITERAL, 0)).WillOnce(Return(1));
    CallAndCheck(false);
}

TEST_P(ProxyCallCycle, FailedInvokeSkipsCheckAndReadButUnInitializes) {
    ExpectOpening();
    EXPECT_CALL(*m_call, Invoke()).WillOnce(Return(-1));
    EXPECT_CALL(*m_call, UnInitialize()).Times(1);
    CallAndCheck(false);
}

TEST_P(ProxyCallCycle, FailedCheckMessageSkipsReadButUnInitializes) {
    ExpectOpening();
    EXPECT_CALL(*m_call, Invoke()).WillOnce(Return(0));
    ExpectCheckMessage(3);
    EXPECT_CALL(*m_call, UnInitialize()).Times(1);
    CallAndCheck(false);
}

INSTANTIATE_TEST_SUITE_P(EveryOperation, ProxyCallCycle, ValuesIn(kOperations),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace velt::test
