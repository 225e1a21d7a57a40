#include "GroupBEchoProxy.h"

#include <new>

#include <velt/Call.h>
#include "Interop.h"
#include "UntypedCallback.h"

namespace {

struct Operation {
    const char* name;
    const char* soapAction;
    const char* responseWrapper;
};

#define GROUPB_OPERATION(name) \
    Operation { #name, "groupBDL#" #name, #name "Response" }

// Record parameters go unqualified; record results are looked for in the types namespace.
constexpr const char* kParameterNamespace = "";

// One Initialize ... UnInitialize bracket. A failed Initialize leaves nothing to close;
// a failed Invoke or CheckMessage skips the reads but still closes the call.
template <typename AddParameters, typename ReadResult>
void RunCall(Call* call, const Operation& operation, AddParameters addParameters, ReadResult readResult) {
    if (call == nullptr || call->Initialize(PROVIDER_OBJECT_LITERAL, 0) != 0) return;
    call->SetTransportProperty(TRANSPORT_SOAP_ACTION, operation.soapAction);
    call->SetSOAPVersion(SOAP_V11);
    call->SetOperation(operation.name, INTEROP_OPERATIONS_NS);
    addParameters(*call);
    if (call->Invoke() == 0 && call->CheckMessage(operation.responseWrapper, INTEROP_OPERATIONS_NS) == 0) {
        readResult(*call);
    }
    call->UnInitialize();
}

}  // namespace

GroupBEchoProxy::GroupBEchoProxy(const char* endpointUrl) : GroupBEchoProxy(new (std::nothrow) Call, endpointUrl) {}

GroupBEchoProxy::GroupBEchoProxy(Call* call, const char* endpointUrl) : m_call(call) {
    if (m_call == nullptr) return;
    m_call->SetProtocol(PROTOCOL_HTTP);
    m_call->SetEndpointURI(endpointUrl);
}

GroupBEchoProxy::~GroupBEchoProxy() { delete m_call; }

void GroupBEchoProxy::echoStructAsSimpleTypes(SOAPStruct* input, char** outputString, int32_t* outputInteger,
                                              float* outputFloat) {
    RunCall(
        m_call, GROUPB_OPERATION(echoStructAsSimpleTypes),
        [&](Call& call) {
            call.AddCmplxParameter(input, UntypedCallback(&WriteSOAPStruct), UntypedCallback(&FreeSOAPStruct),
                                   "inputStruct", kParameterNamespace);
        },
        [&](Call& call) {
            *outputString = call.GetElementAsString("String", nullptr);
            *outputInteger = call.GetElementAsInt("Int", nullptr);
            *outputFloat = call.GetElementAsFloat("Float", nullptr);
        });
}

SOAPStruct* GroupBEchoProxy::echoSimpleTypesAsStruct(float inputFloat, int32_t inputInteger, const char* inputString) {
    SOAPStruct* result = nullptr;
    RunCall(
        m_call, GROUPB_OPERATION(echoSimpleTypesAsStruct),
        [&](Call& call) {
            call.AddParameter(&inputFloat, "inputFloat", SCHEMA_FLOAT);
            call.AddParameter(&inputInteger, "inputInteger", SCHEMA_INT);
            call.AddParameter(&inputString, "inputString", SCHEMA_STRING);
        },
        [&](Call& call) {
            result = static_cast<SOAPStruct*>(call.GetCmplxObject(
                UntypedCallback(&ReadSOAPStruct), UntypedCallback(&NewSOAPStruct), UntypedCallback(&FreeSOAPStruct),
                "echoSimpleTypesAsStructReturn", INTEROP_TYPES_NS));
        });
    return result;
}

SOAPStructStruct* GroupBEchoProxy::echoNestedStruct(SOAPStructStruct* input) {
    SOAPStructStruct* result = nullptr;
    RunCall(
        m_call, GROUPB_OPERATION(echoNestedStruct),
        [&](Call& call) {
            call.AddCmplxParameter(input, UntypedCallback(&WriteSOAPStructStruct),
                                   UntypedCallback(&FreeSOAPStructStruct), "inputStruct", kParameterNamespace);
        },
        [&](Call& call) {
            result = static_cast<SOAPStructStruct*>(
                call.GetCmplxObject(UntypedCallback(&ReadSOAPStructStruct), UntypedCallback(&NewSOAPStructStruct),
                                    UntypedCallback(&FreeSOAPStructStruct), "outputStruct", INTEROP_TYPES_NS));
        });
    return result;
}

SOAPArrayStruct* GroupBEchoProxy::echoNestedArray(SOAPArrayStruct* input) {
    SOAPArrayStruct* result = nullptr;
    RunCall(
        m_call, GROUPB_OPERATION(echoNestedArray),
        [&](Call& call) {
            call.AddCmplxParameter(input, UntypedCallback(&WriteSOAPArrayStruct), UntypedCallback(&FreeSOAPArrayStruct),
                                   "inputArrayStruct", kParameterNamespace);
        },
        [&](Call& call) {
            result = static_cast<SOAPArrayStruct*>(
                call.GetCmplxObject(UntypedCallback(&ReadSOAPArrayStruct), UntypedCallback(&NewSOAPArrayStruct),
                                    UntypedCallback(&FreeSOAPArrayStruct), "outputArrayStruct", INTEROP_TYPES_NS));
        });
    return result;
}
