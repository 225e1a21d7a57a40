// Call's operations: settings and the operation in progress live in a CallState; results
// are read straight from the reply's reader.
#include <velt/Call.h>

#include <memory>
#include <new>

#include "CallState.h"
#include "message/ReasonText.h"

namespace {

using velt::TextOrEmpty;

// The public interface passes callbacks as void*. Nothing checks the signature here: a function of
// another type is undefined behaviour when called.
template <typename Callback>
Callback AsCallback(void* function) {
    return reinterpret_cast<Callback>(function);
}

// Value-initialises, so numbers become 0, pointers null and plain structures all zero.
template <typename T>
T Zero() {
    return T{};
}

// Runs a read of the results; running out of memory on the way reads as the zero value,
// as a missing value does.
template <typename Result, typename Read>
Result Guarded(Read read) {
    // Only bad_alloc is turned into a zero value; any other exception goes on to the caller.
    try {
        return read();
    } catch (const std::bad_alloc&) {
        return Zero<Result>();
    }
}

// Runs a step that sets up the operation; memory running out on the way fails the operation.
template <typename Step>
void SettingUp(velt::CallState& state, Step step) {
    // The Add methods return nothing, so the failure is kept in the state, and Invoke then returns
    // failure without sending a request.
    try {
        step();
    } catch (const std::bad_alloc&) {
        state.Fail(velt::kOutOfMemory);
    }
}

}  // namespace

// The Call owns its state through a raw pointer, so every constructor must give it one of its own;
// sharing it would delete it twice.
Call::Call() : m_state(new velt::CallState) {}

// Only the endpoint and its problem are copied, not the operation or the reply, so a copy starts
// with no operation in progress. The caller owns the result and gives it back through DropState.
velt::CallState* Call::CopyState(const Call& other) { return other.m_state->CopySettings().release(); }

void Call::DropState(velt::CallState* state) { delete state; }

// Deleting the state finishes an operation still open, so its outcome is told even if UnInitialize
// was never called.
Call::~Call() { DropState(m_state); }

void Call::SetSOAPVersion(SOAP_VERSIONTag version) { m_state->SetSOAPVersion(version); }

// Any property but the SOAPAction returns 1 and leaves the operation as it was, not failed.
int32_t Call::SetTransportProperty(VELT_TRANSPORT_INFORMATION_TYPE type, const char* value) {
    if (type != TRANSPORT_SOAP_ACTION) return 1;
    return m_state->SetSOAPAction(value);
}

int32_t Call::SetProtocol(VELT_PROTOCOL_TYPE protocol) { return m_state->SetProtocol(protocol); }

// Closes an operation still open before starting the next, and drops its reply. The second
// argument is ignored.
int32_t Call::Initialize(PROVIDERTYPE provider, int32_t) { return m_state->Initialize(provider); }

// Needs an operation opened by Initialize. The earlier reply is dropped first, so after a failed
// call reads give zero values and not old results.
int32_t Call::Invoke() { return m_state->Invoke(); }

// Returns how the last finished operation ended, so a second call in a row gives the same answer.
int32_t Call::UnInitialize() { return m_state->UnInitialize(); }

void Call::SetOperation(const char* operation, const char* ns) { m_state->SetOperation(operation, ns); }

int32_t Call::SetEndpointURI(const char* uri) { return m_state->SetEndpointURI(uri); }

// The free callbacks that come with record parameters are not kept: records handed in stay
// the caller's, and the runtime never releases them.
void Call::AddCmplxParameter(void* record, void* writeFn, void*, const char* name, const char* ns) {
    // The step runs before SettingUp returns, so capturing by reference is fine. A null record is
    // passed on; only the write callback is required here.
    SettingUp(*m_state, [&] {
        if (writeFn == nullptr)
            return m_state->Fail("record parameter " + TextOrEmpty(name) + " without a write callback");
        m_state->AddParameter({velt::Parameter::Kind::Record, record, XSDTYPETag{}, AsCallback<WriteCallback>(writeFn),
                               nullptr, TextOrEmpty(name), TextOrEmpty(ns)});
    });
}

void Call::AddCmplxArrayParameter(Velt_Array* array, void* writeFn, void*, void* sizeFn, const char* name,
                                  const char* ns) {
    SettingUp(*m_state, [&] {
        // All three are tested before anything is added, so a refused array leaves no half-made
        // parameter in the request.
        if (array == nullptr || writeFn == nullptr || sizeFn == nullptr)
            return m_state->Fail("record array parameter " + TextOrEmpty(name) + " without its array or callbacks");
        m_state->AddParameter({velt::Parameter::Kind::RecordArray, array, XSDTYPETag{},
                               AsCallback<WriteCallback>(writeFn), AsCallback<SizeCallback>(sizeFn), TextOrEmpty(name),
                               TextOrEmpty(ns)});
    });
}

void Call::AddBasicArrayParameter(Velt_Array* array, XSDTYPETag type, const char* name) {
    SettingUp(*m_state, [&] {
        if (array == nullptr) return m_state->Fail("array parameter " + TextOrEmpty(name) + " without an array");
        m_state->AddParameter(
            {velt::Parameter::Kind::BasicArray, array, type, nullptr, nullptr, TextOrEmpty(name), std::string()});
    });
}

// Only the pointer is handed on, and the envelope is not written until Invoke, so the value must
// stay alive and unchanged until then.
void Call::AddParameter(void* value, const char* name, XSDTYPETag type) {
    SettingUp(*m_state, [&] {
        if (value == nullptr) return m_state->Fail("parameter " + TextOrEmpty(name) + " without a value");
        m_state->AddParameter(
            {velt::Parameter::Kind::Value, value, type, nullptr, nullptr, TextOrEmpty(name), std::string()});
    });
}

// Without a reply every read gives the zero value of its type.
#define VELT_FORWARD_ELEMENT(X, Kind, Result)                                                                        \
    Result Call::GetElementAs##Kind(const char* name, const char* ns) {                                              \
        MessageReader* results = m_state->Results();                                                                 \
        return results != nullptr ? Guarded<Result>([&] { return results->Read##Kind(name, ns); }) : Zero<Result>(); \
    }
// A macro of its own because the reader's attribute methods are named ReadAttributeAs, followed by
// the kind, where the element ones are just Read.
#define VELT_FORWARD_ATTRIBUTE(X, Kind, Result)                                                               \
    Result Call::GetAttributeAs##Kind(const char* name, const char* ns) {                                     \
        MessageReader* results = m_state->Results();                                                          \
        return results != nullptr ? Guarded<Result>([&] { return results->ReadAttributeAs##Kind(name, ns); }) \
                                  : Zero<Result>();                                                           \
    }
// Defines one getter for each kind in the list. A kind added there needs both a Read and a
// ReadAttributeAs method in MessageReader.
VELT_VALUE_KINDS(VELT_FORWARD_ELEMENT, _)
VELT_VALUE_KINDS(VELT_FORWARD_ATTRIBUTE, _)
#undef VELT_FORWARD_ELEMENT
#undef VELT_FORWARD_ATTRIBUTE

void* Call::GetCmplxObject(void* readFn, void* newFn, void* freeFn, const char* name, const char* ns) {
    // The reader belongs to the reply, so it must not be kept past the next Invoke, Initialize or
    // UnInitialize.
    MessageReader* results = m_state->Results();
    if (results == nullptr) return nullptr;
    return Guarded<void*>([&] { return results->ReadObject(readFn, newFn, freeFn, name, ns); });
}

Velt_Array Call::GetCmplxArray(void* readFn, void* newFn, void* freeFn, void* sizeFn, const char* name,
                               const char* ns) {
    MessageReader* results = m_state->Results();
    if (results == nullptr) return Velt_Array{};
    return Guarded<Velt_Array>([&] { return results->ReadCmplxArray(readFn, newFn, freeFn, sizeFn, name, ns); });
}

Velt_Array Call::GetBasicArray(XSDTYPETag type, const char* name, const char* ns) {
    MessageReader* results = m_state->Results();
    if (results == nullptr) return Velt_Array{};
    return Guarded<Velt_Array>([&] { return results->ReadBasicArray(type, name, ns); });
}

// Guarded would not do here: its zero value would read as success. Out of memory therefore fails
// the operation and returns 1, as a missing reply does.
int32_t Call::CheckMessage(const char* name, const char* ns) {
    try {
        return m_state->CheckMessage(name, ns);
    } catch (const std::bad_alloc&) {
        m_state->Fail(velt::kOutOfMemory);
        return 1;
    }
}

// Notes the reply's problems first, so a read that has just failed shows up. The pointer leads
// into the state's own string, empty when nothing failed; copy it before using the Call further.
const char* Call::LastFailureReason() const { return m_state->LastFailureReason().c_str(); }
