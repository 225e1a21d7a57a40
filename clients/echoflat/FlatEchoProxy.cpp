#include "FlatEchoProxy.h"

#include "Interop.h"

namespace {

struct Operation {
    const char* soapAction;
    const char* name;
    const char* response;
};

constexpr Operation kStructAsSimpleTypes{"cgroupB#echoStructAsSimpleTypes", "echoStructAsSimpleTypes",
                                         "echoStructAsSimpleTypesResponse"};
constexpr Operation kSimpleTypesAsStruct{"cgroupB#echoSimpleTypesAsStruct", "echoSimpleTypesAsStruct",
                                         "echoSimpleTypesAsStructResponse"};
constexpr Operation kNestedStruct{"cgroupB#echoNestedStruct", "echoNestedStruct", "echoNestedStructResponse"};
constexpr Operation kNestedArray{"cgroupB#echoNestedArray", "echoNestedArray", "echoNestedArrayResponse"};

struct RecordCallbacks {
    WriteCallback write;
    ReadCallback read;
    NewCallback create;
    FreeCallback release;
};

constexpr RecordCallbacks kSOAPStruct{WriteSOAPStruct, ReadSOAPStruct, NewSOAPStruct, FreeSOAPStruct};
constexpr RecordCallbacks kSOAPStructStruct{WriteSOAPStructStruct, ReadSOAPStructStruct, NewSOAPStructStruct,
                                            FreeSOAPStructStruct};
constexpr RecordCallbacks kSOAPArrayStruct{WriteSOAPArrayStruct, ReadSOAPArrayStruct, NewSOAPArrayStruct,
                                           FreeSOAPArrayStruct};

template <typename Function>
void* UntypedCallback(Function function) {
    return reinterpret_cast<void*>(function);
}

// Initialize, configure, add the parameters, invoke, check the response, take the results
// (only when invoke and check succeeded), uninitialize. Nothing at all when Initialize fails.
template <typename AddParameters, typename TakeResults>
void RunCall(FlatCall* call, const Operation& operation, AddParameters addParameters, TakeResults takeResults) {
    if (call == nullptr) return;
    const CallFunctions& table = *call->table;
    void* instance = call->instance;
    if (table.Initialize(instance, PROVIDER_FLAT_ENCODED, 0) != 0) return;
    table.SetTransportProperty(instance, TRANSPORT_SOAP_ACTION, operation.soapAction);
    table.SetSOAPVersion(instance, SOAP_V11);
    table.SetOperation(instance, operation.name, INTEROP_OPERATIONS_NS);
    addParameters(table, instance);
    if (table.Invoke(instance) == 0 && table.CheckMessage(instance, operation.response, INTEROP_OPERATIONS_NS) == 0) {
        takeResults(table, instance);
    }
    table.UnInitialize(instance);
}

// Every record parameter of the service is "inputStruct", unqualified.
void AddInputStruct(const CallFunctions& table, void* instance, void* input, const RecordCallbacks& callbacks) {
    table.AddCmplxParameter(instance, input, UntypedCallback(callbacks.write), UntypedCallback(callbacks.release),
                            "inputStruct", nullptr);
}

// A result record is the one result element, whatever its name.
void* TakeResultRecord(const CallFunctions& table, void* instance, const RecordCallbacks& callbacks) {
    return table.GetCmplxObject(instance, UntypedCallback(callbacks.read), UntypedCallback(callbacks.create),
                                UntypedCallback(callbacks.release), nullptr, nullptr);
}

void* EchoRecord(FlatCall* call, const Operation& operation, void* input, const RecordCallbacks& callbacks) {
    void* result = nullptr;
    RunCall(
        call, operation,
        [&](const CallFunctions& table, void* instance) { AddInputStruct(table, instance, input, callbacks); },
        [&](const CallFunctions& table, void* instance) { result = TakeResultRecord(table, instance, callbacks); });
    return result;
}

}  // namespace

void FlatEchoStructAsSimpleTypes(FlatCall* call, SOAPStruct* inputStruct, float* outputFloat, int32_t* outputInteger,
                                 char** outputString) {
    RunCall(
        call, kStructAsSimpleTypes,
        [&](const CallFunctions& table, void* instance) { AddInputStruct(table, instance, inputStruct, kSOAPStruct); },
        [&](const CallFunctions& table, void* instance) {
            *outputFloat = table.GetElementAsFloat(instance, "outputFloat", nullptr);
            *outputInteger = table.GetElementAsInt(instance, "outputInteger", nullptr);
            *outputString = table.GetElementAsString(instance, "outputString", nullptr);
        });
}

SOAPStruct* FlatEchoSimpleTypesAsStruct(FlatCall* call, float inputFloat, int32_t inputInteger,
                                        const char* inputString) {
    SOAPStruct* result = nullptr;
    RunCall(
        call, kSimpleTypesAsStruct,
        [&](const CallFunctions& table, void* instance) {
            table.AddParameter(instance, &inputFloat, "inputFloat", SCHEMA_FLOAT);
            table.AddParameter(instance, &inputInteger, "inputInteger", SCHEMA_INT);
            table.AddParameter(instance, &inputString, "inputString", SCHEMA_STRING);
        },
        [&](const CallFunctions& table, void* instance) {
            result = static_cast<SOAPStruct*>(TakeResultRecord(table, instance, kSOAPStruct));
        });
    return result;
}

SOAPStructStruct* FlatEchoNestedStruct(FlatCall* call, SOAPStructStruct* inputStruct) {
    return static_cast<SOAPStructStruct*>(EchoRecord(call, kNestedStruct, inputStruct, kSOAPStructStruct));
}

SOAPArrayStruct* FlatEchoNestedArray(FlatCall* call, SOAPArrayStruct* inputStruct) {
    return static_cast<SOAPArrayStruct*>(EchoRecord(call, kNestedArray, inputStruct, kSOAPArrayStruct));
}
