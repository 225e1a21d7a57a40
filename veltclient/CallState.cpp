/*
 * Holds one call's endpoint, operation, connection and latest reply, and runs the exchange.
 * Initialize opens an operation, the setters and AddParameter fill it, and Invoke writes the
 * envelope, posts it and keeps the parsed reply for CheckMessage and Results. A mistake in a
 * setter marks the operation as failed, which Invoke then reports. UnInitialize drops the
 * operation and the reply but leaves the endpoint.
 */
#include "CallState.h"
#include "Call.h"

#include <new>

#include "EndpointUrl.h"

namespace velt {
namespace {

constexpr int32_t kOk = 0;
constexpr int32_t kFailed = 1;

}  // namespace

CallState* CopyCallState(const CallState* state) {
    return state != nullptr ? state->CopySettings().release() : new CallState;
}

void DestroyCallState(CallState* state) { delete state; }

// Only the endpoint carries over: an open operation, its parameters and a reply stay with the
// source, so the copy needs its own Initialize.
std::unique_ptr<CallState> CallState::CopySettings() const {
    auto copy = std::make_unique<CallState>();
    copy->m_endpoint = m_endpoint;
    return copy;
}

int32_t CallState::SetProtocol(VELT_PROTOCOL_TYPE protocol) {
    // HTTP is the only protocol there is, and the one a call starts with.
    return protocol == PROTOCOL_HTTP ? kOk : kFailed;
}

int32_t CallState::SetEndpointURI(const char* uri) {
    if (!IsUsableEndpoint(uri)) {
        // An old endpoint must not survive a rejected one: with it empty, Initialize fails instead
        // of calling the previous address.
        m_endpoint.clear();
        return kFailed;
    }
    try {
        m_endpoint = uri;
    } catch (const std::bad_alloc&) {
        m_endpoint.clear();
        return kFailed;
    }
    return kOk;
}

int32_t CallState::Initialize(PROVIDERTYPE provider) {
    // Runs before the checks, so a failed Initialize also ends the operation that was open.
    UnInitialize();
    if (m_endpoint.empty()) return kFailed;
    if (provider != PROVIDER_OBJECT_LITERAL && provider != PROVIDER_FLAT_ENCODED) return kFailed;
    m_operation.initialized = true;
    m_operation.request.style = provider;
    return kOk;
}

int32_t CallState::UnInitialize() {
    m_operation = Operation{};
    m_reply.reset();
    return kOk;
}

int32_t CallState::SetSOAPAction(const char* value) {
    if (!InOperation()) return kFailed;
    if (value == nullptr || !IsUsableSoapAction(value)) {
        Fail();
        return kFailed;
    }
    try {
        m_operation.soapAction = value;
    } catch (const std::bad_alloc&) {
        Fail();
        return kFailed;
    }
    return kOk;
}

void CallState::SetSOAPVersion(SOAP_VERSIONTag version) {
    if (InOperation() && version != SOAP_V11) Fail();
}

void CallState::SetOperation(const char* operation, const char* ns) {
    if (!InOperation()) return;
    if (operation == nullptr || *operation == '\0') Fail();
    try {
        m_operation.request.operation = TextOrEmpty(operation);
        m_operation.request.ns = TextOrEmpty(ns);
    } catch (const std::bad_alloc&) {
        Fail();
    }
}

// Values are kept as pointers and read when Invoke writes the request, so what they point to must
// live until then.
void CallState::AddParameter(Parameter parameter) {
    if (InOperation()) m_operation.request.params.push_back(std::move(parameter));
}

void CallState::Fail() {
    if (InOperation()) m_operation.failed = true;
}

int32_t CallState::Invoke() {
    // Dropped first, so that after a failed call CheckMessage and Results cannot answer from the
    // previous reply.
    m_reply.reset();
    if (!InOperation() || m_operation.failed || m_operation.request.operation.empty()) return kFailed;
    try {
        return Exchange();
    } catch (...) {
        // Out of memory somewhere on the way: the call failed, the caller goes on.
        return kFailed;
    }
}

int32_t CallState::Exchange() {
    std::string envelope;
    if (!WriteRequest(m_operation.request, envelope)) return kFailed;
    HttpReply http;
    if (!m_connection.Post(m_endpoint, m_operation.soapAction, envelope, http)) return kFailed;
    // Any other status is a failed call, a Fault under 500 included: its body need not be read.
    if (http.status != 200) return kFailed;
    std::unique_ptr<Reply> reply = Reply::Parse(m_operation.request.style, http.body.data(), http.body.size());
    if (!reply || !reply->IsEnvelope() || reply->IsFault()) return kFailed;
    m_reply = std::move(reply);
    return kOk;
}

int32_t CallState::CheckMessage(const char* name, const char* ns) {
    return m_reply ? m_reply->CheckMessage(name, ns) : kFailed;
}

// The reader belongs to m_reply: the pointer is good until the next Invoke, Initialize or
// UnInitialize.
MessageReader* CallState::Results() { return m_reply ? &m_reply->Results() : nullptr; }

}  // namespace velt
