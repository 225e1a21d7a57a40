// What one Call holds: its settings, which outlive operations, and the operation in
// progress between Initialize and UnInitialize. Nothing of an operation survives into
// the next one except the open connection.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "message/Reply.h"
#include "message/Request.h"
#include "outcome/OutcomeFiles.h"
#include "transport/HttpConnection.h"
#include "transport/TransportSettings.h"

namespace velt {

// Names and namespaces the caller passed as null are kept as empty text.
inline std::string TextOrEmpty(const char* text) { return text != nullptr ? text : ""; }

class CallState {
public:
    CallState() = default;
    // An operation still open is told as it stands.
    ~CallState();
    CallState(const CallState&) = delete;
    CallState& operator=(const CallState&) = delete;

    // A state with the same settings and nothing else: its own connection and buffers.
    std::unique_ptr<CallState> CopySettings() const;

    int32_t SetProtocol(VELT_PROTOCOL_TYPE protocol);
    // An unusable URI clears the endpoint, so that no later operation goes to an old one.
    int32_t SetEndpointURI(const char* uri);

    // Starts an operation in the given style, dropping whatever an unfinished one left.
    // Fails only for an unknown style; without a usable endpoint the operation's Invoke fails.
    int32_t Initialize(PROVIDERTYPE provider);
    // Ends the operation: 0 when every step of it succeeded, its reads included. With no
    // operation open, the verdict of the last one that ended.
    int32_t UnInitialize();

    // Calls that set up the operation. Outside Initialize ... UnInitialize they do nothing;
    // a value that cannot be used makes the operation's Invoke fail.
    int32_t SetSOAPAction(const char* value);
    void SetSOAPVersion(SOAP_VERSIONTag version);
    void SetOperation(const char* operation, const char* ns);
    void AddParameter(Parameter parameter);
    // Marks the operation as unable to go out, for `reason` (kept unless one came first).
    void Fail(std::string reason);

    // Writes, sends and reads the operation. 0 only for a 200 reply that is a SOAP 1.1
    // envelope without a Fault.
    int32_t Invoke();
    int32_t CheckMessage(const char* name, const char* ns);
    // The reader of the reply's results; null when no reply has been taken.
    MessageReader* Results();

    // Why the operation in progress has failed so far, or else why the last one ended
    // failed; empty when it has not (or has not yet).
    const std::string& LastFailureReason();

private:
    struct Operation {
        bool initialized = false;
        bool failed = false;
        bool invoked = false;
        OperationRequest request{};
        std::string soapAction;
        std::string reason;  // the first one: what follows is a consequence
        std::chrono::steady_clock::time_point started{};
        size_t requestBytes = 0;
        size_t replyBytes = 0;
        // Read from the environment once, by Invoke; an operation never invoked reads
        // them when it is told.
        struct Settings {
            TransportSettings transport;
            OutcomeFiles outcome;
        };
        std::optional<Settings> settings;
    };

    // Writes the request, posts it and keeps the reply when it is one; nonzero otherwise.
    int32_t Exchange();
    bool InOperation() const { return m_operation.initialized; }
    // Takes the settings from the environment; one that cannot be used fails the operation.
    void ReadSettings();
    // Records the reason and gives kFailed.
    int32_t Failed(std::string reason);
    // Tells how the operation in progress ended (trace verdict, report line) and keeps its reason.
    void Finish();
    void TellOutcome();
    // What went wrong since the operation was invoked: in CheckMessage or in a read.
    void NoteReplyProblems();

    std::string m_endpoint;
    std::string m_endpointProblem;  // why there is no endpoint
    Operation m_operation;
    std::unique_ptr<Reply> m_reply;
    HttpConnection m_connection;
    // The verdict of the last operation that ended.
    bool m_lastFailed = false;
    std::string m_lastFailure;
};

}  // namespace velt
