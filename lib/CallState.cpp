#include "CallState.h"
#include <velt/Call.h>

#include <new>

#include "HttpErrorReason.h"
#include "message/ReasonText.h"
#include "outcome/OperationReport.h"
#include "outcome/TraceFile.h"
#include "transport/EndpointUrl.h"

namespace velt {
namespace {

constexpr int32_t kOk = 0;
constexpr int32_t kFailed = 1;

}  // namespace

CallState::~CallState() {
    try {
        Finish();
    } catch (...) {
        // Out of memory while telling it: the outcome goes untold.
    }
}

std::unique_ptr<CallState> CallState::CopySettings() const {
    auto copy = std::make_unique<CallState>();
    copy->m_endpoint = m_endpoint;
    copy->m_endpointProblem = m_endpointProblem;
    return copy;
}

int32_t CallState::SetProtocol(VELT_PROTOCOL_TYPE protocol) {
    // HTTP is the only protocol there is, and the one a call starts with.
    return protocol == PROTOCOL_HTTP ? kOk : kFailed;
}

int32_t CallState::SetEndpointURI(const char* uri) {
    if (!IsUsableEndpoint(uri)) {
        m_endpoint.clear();
        m_endpointProblem = uri == nullptr ? "no endpoint URI" : "unusable endpoint URI \"" + ReasonText(uri) + "\"";
        return kFailed;
    }
    try {
        m_endpoint = uri;
    } catch (const std::bad_alloc&) {
        m_endpoint.clear();
        m_endpointProblem = kOutOfMemory;
        return kFailed;
    }
    m_endpointProblem.clear();
    return kOk;
}

int32_t CallState::Initialize(PROVIDERTYPE provider) {
    UnInitialize();
    m_operation.initialized = true;
    m_operation.started = std::chrono::steady_clock::now();
    m_operation.request.style = provider;
    if (provider != PROVIDER_OBJECT_LITERAL && provider != PROVIDER_FLAT_ENCODED) {
        // Nothing more of this operation will come: it is told at once.
        try {
            Fail("unknown provider " + std::to_string(static_cast<int>(provider)));
        } catch (const std::bad_alloc&) {
            Fail(kOutOfMemory);
        }
        Finish();
        return kFailed;
    }
    // Without an endpoint the operation goes on until Invoke fails it, so that it is told
    // under the name it is given next.
    if (m_endpoint.empty()) Fail(m_endpointProblem.empty() ? "no endpoint URI was set" : m_endpointProblem);
    return kOk;
}

int32_t CallState::UnInitialize() {
    Finish();
    m_operation = Operation{};
    m_reply.reset();
    return m_lastFailed ? kFailed : kOk;
}

int32_t CallState::SetSOAPAction(const char* value) {
    if (!InOperation()) return kFailed;
    if (value == nullptr || !IsUsableSoapAction(value)) {
        Fail(value == nullptr ? "no SOAPAction" : "unusable SOAPAction: it holds a control character");
        return kFailed;
    }
    try {
        m_operation.soapAction = value;
    } catch (const std::bad_alloc&) {
        Fail(kOutOfMemory);
        return kFailed;
    }
    return kOk;
}

void CallState::SetSOAPVersion(SOAP_VERSIONTag version) {
    if (InOperation() && version != SOAP_V11)
        Fail("SOAP version " + std::to_string(static_cast<int>(version)) + " asked for; only SOAP 1.1 is spoken");
}

void CallState::SetOperation(const char* operation, const char* ns) {
    if (!InOperation()) return;
    if (operation == nullptr || *operation == '\0') Fail("no operation name");
    try {
        m_operation.request.operation = TextOrEmpty(operation);
        m_operation.request.ns = TextOrEmpty(ns);
    } catch (const std::bad_alloc&) {
        Fail(kOutOfMemory);
    }
}

void CallState::AddParameter(Parameter parameter) {
    if (InOperation()) m_operation.request.params.push_back(std::move(parameter));
}

void CallState::Fail(std::string reason) {
    if (!InOperation()) return;
    m_operation.failed = true;
    if (m_operation.reason.empty()) m_operation.reason = std::move(reason);
}

int32_t CallState::Failed(std::string reason) {
    Fail(std::move(reason));
    return kFailed;
}

int32_t CallState::Invoke() {
    m_reply.reset();
    if (!InOperation()) return kFailed;
    m_operation.invoked = true;
    if (m_operation.failed) return kFailed;
    if (m_operation.request.operation.empty()) return Failed("no operation name");
    try {
        ReadSettings();
        return m_operation.failed ? kFailed : Exchange();
    } catch (...) {
        // Out of memory somewhere on the way: the call failed, the caller goes on.
        return Failed(kOutOfMemory);
    }
}

void CallState::ReadSettings() {
    m_operation.settings = Operation::Settings{TransportSettings::FromEnvironment(), OutcomeFiles::FromEnvironment()};
    const Operation::Settings& settings = *m_operation.settings;
    if (!settings.transport.problem.empty()) Fail(settings.transport.problem);
    if (!settings.outcome.problem.empty()) Fail(settings.outcome.problem);
}

int32_t CallState::Exchange() {
    // VELT_TIMEOUT bounds the whole operation, from the request to the last read of the reply.
    const Reply::Deadline deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(m_operation.settings->transport.timeoutMs);
    std::string envelope;
    std::string problem;
    if (!WriteRequest(m_operation.request, envelope, problem)) return Failed("request not written: " + problem);
    m_operation.requestBytes = envelope.size();
    HttpReply http;
    TraceFile trace(m_operation.settings->outcome.traceFile);
    const bool answered = m_connection.Post(m_endpoint, m_operation.soapAction, envelope,
                                            m_operation.settings->transport, trace.IsOpen() ? &trace : nullptr, http);
    m_operation.replyBytes = http.body.size();
    if (const int error = trace.Close())
        Fail(OutcomeFileProblem("VELT_TRACE", m_operation.settings->outcome.traceFile, "written", error));
    if (!answered) return Failed(http.failure);
    if (http.status != 200) {
        // A Fault says more than its status; any other body is quoted by its text.
        if (http.status == 500) {
            std::unique_ptr<Reply> fault =
                Reply::Parse(m_operation.request.style, http.body.data(), http.body.size(), deadline);
            if (fault && fault->IsFault()) return Failed(fault->FailureReason());
        }
        return Failed(HttpErrorReason(http.status, http.reasonPhrase, m_endpoint, http.body));
    }
    std::unique_ptr<Reply> reply =
        Reply::Parse(m_operation.request.style, http.body.data(), http.body.size(), deadline);
    if (!reply) return Failed(kOutOfMemory);
    if (!reply->IsEnvelope() || reply->IsFault()) return Failed(reply->FailureReason());
    m_reply = std::move(reply);
    return kOk;
}

int32_t CallState::CheckMessage(const char* name, const char* ns) {
    if (!m_reply) return kFailed;
    const int32_t result = m_reply->CheckMessage(name, ns);
    if (result != kOk) {
        NoteReplyProblems();
        Fail("wrong response wrapper");
    }
    return result;
}

MessageReader* CallState::Results() { return m_reply ? &m_reply->Results() : nullptr; }

void CallState::NoteReplyProblems() {
    if (!m_reply) return;
    std::string reason = m_reply->FailureReason();
    if (!reason.empty()) Fail(std::move(reason));
}

const std::string& CallState::LastFailureReason() {
    if (!InOperation()) return m_lastFailure;
    try {
        // A read may have failed since the operation last looked.
        NoteReplyProblems();
    } catch (const std::bad_alloc&) {
        Fail(kOutOfMemory);
    }
    return m_operation.reason;
}

void CallState::Finish() {
    if (!InOperation()) return;
    try {
        TellOutcome();
    } catch (const std::bad_alloc&) {
        // Memory ran out while the outcome was put into words: it goes untold, and the
        // operation failed (the reason fits without allocating).
        Fail(kOutOfMemory);
    }
    // Told once: a second Finish of the same operation finds it closed.
    m_operation.initialized = false;
    m_lastFailed = m_operation.failed;
    m_lastFailure.clear();
    if (m_lastFailed) m_lastFailure.swap(m_operation.reason);
}

void CallState::TellOutcome() {
    NoteReplyProblems();
    if (!m_operation.settings) ReadSettings();
    if (!m_operation.failed && !m_operation.invoked) Fail("never invoked");
    if (!m_operation.failed && m_reply && m_reply->Results().ReadStatus() != 0) Fail("a result could not be read");
    const OutcomeFiles& files = m_operation.settings->outcome;
    // Nobody to tell: the outcome is not put into words.
    if (files.traceFile.empty() && files.reportFile.empty()) return;
    OperationOutcome outcome;
    // Names the caller gave, told on one line as they may be.
    outcome.operation = ReasonText(m_operation.request.operation, 200);
    outcome.soapAction = ReasonText(m_operation.soapAction, 200);
    outcome.endpoint = m_endpoint;
    outcome.ok = !m_operation.failed;
    outcome.reason = m_operation.reason;
    outcome.milliseconds =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - m_operation.started)
            .count();
    outcome.requestBytes = m_operation.requestBytes;
    outcome.replyBytes = m_operation.replyBytes;
    // A file that cannot be written fails the operation; the report, written last, says so
    // when the trace could not be written.
    if (const int error = TraceVerdict(outcome, files.traceFile)) {
        Fail(OutcomeFileProblem("VELT_TRACE", files.traceFile, "written", error));
        outcome.ok = false;
        outcome.reason = m_operation.reason;
    }
    if (const int error = AppendReport(outcome, files.reportFile))
        Fail(OutcomeFileProblem("VELT_REPORT", files.reportFile, "written", error));
}

}  // namespace velt
