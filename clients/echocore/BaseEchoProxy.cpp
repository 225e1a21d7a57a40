#include "BaseEchoProxy.h"

#include "Interop.h"

namespace {

// The names one operation goes by on the wire.
struct Operation {
    const char* name;
    const char* soapAction;
    const char* parameter;
    const char* response;
    const char* result;
};

constexpr Operation kEchoString{"echoString", "baseDL#echoString", "inputString", "echoStringResponse",
                                "echoStringReturn"};
constexpr Operation kEchoStringArray{"echoStringArray", "baseDL#echoStringArray", "inputStringArray",
                                     "echoStringArrayResponse", "echoStringArrayReturn"};
constexpr Operation kEchoInteger{"echoInteger", "baseDL#echoInteger", "inputInteger", "echoIntegerResponse",
                                 "echoIntegerReturn"};
constexpr Operation kEchoIntegerArray{"echoIntegerArray", "baseDL#echoIntegerArray", "inputIntegerArray",
                                      "echoIntegerArrayResponse", "echoIntegerArrayReturn"};
constexpr Operation kEchoFloat{"echoFloat", "baseDL#echoFloat", "inputFloat", "echoFloatResponse", "echoFloatReturn"};
constexpr Operation kEchoFloatArray{"echoFloatArray", "baseDL#echoFloatArray", "inputFloatArray",
                                    "echoFloatArrayResponse", "echoFloatArrayReturn"};
constexpr Operation kEchoStruct{"echoStruct", "baseDL#echoStruct", "structInput", "echoStructResponse", "structReturn"};
constexpr Operation kEchoStructArray{"echoStructArray", "baseDL#echoStructArray", "structArray",
                                     "echoStructArrayResponse", "structArrayReturn"};
constexpr Operation kEchoVoid{"echoVoid", "baseDL#echoVoid", nullptr, "echoVoidResponse", nullptr};
constexpr Operation kEchoBase64{"echoBase64", "baseDL#echoBase64", "inputBase64", "echoBase64Response",
                                "echoBase64Return"};
constexpr Operation kEchoDate{"echoDate", "baseDL#echoDate", "inputDate", "echoDateResponse", "echoDateReturn"};
constexpr Operation kEchoHexBinary{"echoHexBinary", "baseDL#echoHexBinary", "inputHexBinary", "echoHexBinaryResponse",
                                   "echoHexBinaryReturn"};
constexpr Operation kEchoDecimal{"echoDecimal", "baseDL#echoDecimal", "inputDecimal", "echoDecimalResponse",
                                 "echoDecimalReturn"};
constexpr Operation kEchoBoolean{"echoBoolean", "baseDL#echoBoolean", "inputBoolean", "echoBooleanResponse",
                                 "echoBooleanReturn"};

// Records are unqualified in this service; the runtime takes "" to mean no namespace.
constexpr const char* kRecordNamespace = "";

constexpr Velt_Array kNoArray{nullptr, 0};

// The runtime takes callbacks untyped and calls them through their callback types.
template <typename Function>
void* UntypedCallback(Function* function) {
    return reinterpret_cast<void*>(function);
}

// One Initialize ... UnInitialize bracket. When Initialize fails nothing else is called;
// when Invoke or CheckMessage fails the result is not read, but the call is closed.
template <typename Result, typename AddParameter, typename ReadResult>
Result RunCall(Call& call, const Operation& operation, AddParameter addParameter, ReadResult readResult,
               Result failure) {
    if (call.Initialize(PROVIDER_OBJECT_LITERAL, 0) != 0) return failure;
    call.SetTransportProperty(TRANSPORT_SOAP_ACTION, operation.soapAction);
    call.SetSOAPVersion(SOAP_V11);
    call.SetOperation(operation.name, INTEROP_OPERATIONS_NS);
    addParameter();
    Result result = failure;
    if (call.Invoke() == 0 && call.CheckMessage(operation.response, INTEROP_OPERATIONS_NS) == 0) result = readResult();
    call.UnInitialize();
    return result;
}

}  // namespace

BaseEchoProxy::BaseEchoProxy(const char* endpoint) : BaseEchoProxy(new Call, endpoint) {}

BaseEchoProxy::BaseEchoProxy(Call* call, const char* endpoint) : m_call(call) {
    m_call->SetProtocol(PROTOCOL_HTTP);
    m_call->SetEndpointURI(endpoint);
}

BaseEchoProxy::~BaseEchoProxy() { delete m_call; }

char* BaseEchoProxy::echoString(const char* value) {
    return RunCall<char*>(
        *m_call, kEchoString, [&] { m_call->AddParameter(&value, kEchoString.parameter, SCHEMA_STRING); },
        [&] { return m_call->GetElementAsString(kEchoString.result, nullptr); }, nullptr);
}

Velt_Array BaseEchoProxy::echoStringArray(Velt_Array value) {
    return RunCall(
        *m_call, kEchoStringArray,
        [&] { m_call->AddBasicArrayParameter(&value, SCHEMA_STRING, kEchoStringArray.parameter); },
        [&] { return m_call->GetBasicArray(SCHEMA_STRING, kEchoStringArray.result, nullptr); }, kNoArray);
}

int32_t BaseEchoProxy::echoInteger(int32_t value) {
    return RunCall(
        *m_call, kEchoInteger, [&] { m_call->AddParameter(&value, kEchoInteger.parameter, SCHEMA_INT); },
        [&] { return m_call->GetElementAsInt(kEchoInteger.result, nullptr); }, int32_t{0});
}

Velt_Array BaseEchoProxy::echoIntegerArray(Velt_Array value) {
    return RunCall(
        *m_call, kEchoIntegerArray,
        [&] { m_call->AddBasicArrayParameter(&value, SCHEMA_INT, kEchoIntegerArray.parameter); },
        [&] { return m_call->GetBasicArray(SCHEMA_INT, kEchoIntegerArray.result, nullptr); }, kNoArray);
}

float BaseEchoProxy::echoFloat(float value) {
    return RunCall(
        *m_call, kEchoFloat, [&] { m_call->AddParameter(&value, kEchoFloat.parameter, SCHEMA_FLOAT); },
        [&] { return m_call->GetElementAsFloat(kEchoFloat.result, nullptr); }, 0.0f);
}

Velt_Array BaseEchoProxy::echoFloatArray(Velt_Array value) {
    return RunCall(
        *m_call, kEchoFloatArray,
        [&] { m_call->AddBasicArrayParameter(&value, SCHEMA_FLOAT, kEchoFloatArray.parameter); },
        [&] { return m_call->GetBasicArray(SCHEMA_FLOAT, kEchoFloatArray.result, nullptr); }, kNoArray);
}

SOAPStruct* BaseEchoProxy::echoStruct(SOAPStruct* value) {
    return RunCall<SOAPStruct*>(
        *m_call, kEchoStruct,
        [&] {
            m_call->AddCmplxParameter(value, UntypedCallback(&WriteSOAPStruct), UntypedCallback(&FreeSOAPStruct),
                                      kEchoStruct.parameter, kRecordNamespace);
        },
        [&] {
            return static_cast<SOAPStruct*>(
                m_call->GetCmplxObject(UntypedCallback(&ReadSOAPStruct), UntypedCallback(&NewSOAPStruct),
                                       UntypedCallback(&FreeSOAPStruct), kEchoStruct.result, kRecordNamespace));
        },
        nullptr);
}

Velt_Array BaseEchoProxy::echoStructArray(Velt_Array value) {
    return RunCall(
        *m_call, kEchoStructArray,
        [&] {
            m_call->AddCmplxArrayParameter(&value, UntypedCallback(&WriteSOAPStruct), UntypedCallback(&FreeSOAPStruct),
                                           UntypedCallback(&SizeofSOAPStruct), kEchoStructArray.parameter,
                                           kRecordNamespace);
        },
        [&] {
            return m_call->GetCmplxArray(UntypedCallback(&ReadSOAPStruct), UntypedCallback(&NewSOAPStruct),
                                         UntypedCallback(&FreeSOAPStruct), UntypedCallback(&SizeofSOAPStruct),
                                         kEchoStructArray.result, kRecordNamespace);
        },
        kNoArray);
}

int32_t BaseEchoProxy::echoVoid() {
    return RunCall(
        *m_call, kEchoVoid, [] {}, [] { return int32_t{0}; }, int32_t{1});
}

xsd__base64Binary BaseEchoProxy::echoBase64(xsd__base64Binary value) {
    return RunCall(
        *m_call, kEchoBase64, [&] { m_call->AddParameter(&value, kEchoBase64.parameter, SCHEMA_BASE64BINARY); },
        [&] { return m_call->GetElementAsBase64Binary(kEchoBase64.result, nullptr); }, xsd__base64Binary{nullptr, 0});
}

tm BaseEchoProxy::echoDate(tm value) {
    return RunCall(
        *m_call, kEchoDate, [&] { m_call->AddParameter(&value, kEchoDate.parameter, SCHEMA_DATETIME); },
        [&] { return m_call->GetElementAsDateTime(kEchoDate.result, nullptr); }, tm{});
}

xsd__hexBinary BaseEchoProxy::echoHexBinary(xsd__hexBinary value) {
    return RunCall(
        *m_call, kEchoHexBinary, [&] { m_call->AddParameter(&value, kEchoHexBinary.parameter, SCHEMA_HEXBINARY); },
        [&] { return m_call->GetElementAsHexBinary(kEchoHexBinary.result, nullptr); }, xsd__hexBinary{nullptr, 0});
}

double BaseEchoProxy::echoDecimal(double value) {
    return RunCall(
        *m_call, kEchoDecimal, [&] { m_call->AddParameter(&value, kEchoDecimal.parameter, SCHEMA_DECIMAL); },
        [&] { return m_call->GetElementAsDecimal(kEchoDecimal.result, nullptr); }, 0.0);
}

xsd__boolean BaseEchoProxy::echoBoolean(xsd__boolean value) {
    return RunCall(
        *m_call, kEchoBoolean, [&] { m_call->AddParameter(&value, kEchoBoolean.parameter, SCHEMA_BOOLEAN); },
        [&] { return m_call->GetElementAsBoolean(kEchoBoolean.result, nullptr); }, xsd__boolean{0});
}
