/*
 * Turns one request into an outcome that is either a reply or a Fault. The content type is checked
 * before the body is parsed, but SOAPAction only afterwards, since its expected value contains the
 * name of the operation found in the envelope. A check that fails throws RequestRejected, and the
 * one handler at the end makes the Fault, its status and its log line from it. Other exceptions
 * pass on to the caller.
 */
#include "EchoEndpoint.h"

#include "RequestRejected.h"
#include "RequestText.h"
#include "SoapNamespaces.h"

#include <algorithm>
#include <cctype>

namespace velt::server {
namespace {

std::string_view Trimmed(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    return text;
}

void CheckContentType(std::string_view contentType) {
    // "Text/XML; charset=utf-8" is cut at the semicolon and compared as "text/xml"; without a
    // semicolon find gives npos and the whole value is taken. Parameters such as the charset are
    // not looked at.
    std::string mediaType(Trimmed(contentType.substr(0, contentType.find(';'))));
    std::transform(mediaType.begin(), mediaType.end(), mediaType.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (mediaType != "text/xml") throw RequestRejected("Content-Type must be text/xml, not " + Quoted(contentType));
}

// SOAP 1.1 quotes the value; an unquoted one is taken as it stands. An empty value says that
// the request URI names the intent, and toolkits that send it (or none at all) are served
// unless the rules are strict.
void CheckSoapAction(const std::optional<std::string>& soapAction, const std::string& expected, RequestRules rules) {
    if (!soapAction) {
        if (rules == RequestRules::Soap11) return;
        throw RequestRejected("the SOAPAction header is missing; expected \"" + expected + "\"");
    }
    std::string_view value = Trimmed(*soapAction);
    // The length test keeps a lone quote from being taken for both ends; a value of just two
    // quotes becomes empty.
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
    if (value == expected || (value.empty() && rules == RequestRules::Soap11)) return;
    throw RequestRejected("SOAPAction " + Quoted(value) + " does not match the operation; expected \"" + expected +
                          "\"");
}

// Bounds a whole faultstring, also the parts that come from libxml2's messages.
constexpr std::size_t kFaultChars = 1000;

const char* FaultCodeName(RequestRejected::Code code) {
    switch (code) {
        case RequestRejected::Code::VersionMismatch:
            return "VersionMismatch";
        case RequestRejected::Code::MustUnderstand:
            return "MustUnderstand";
        case RequestRejected::Code::Server:
            return "Server";
        case RequestRejected::Code::Client:
            break;
    }
    return "Client";
}

}  // namespace

EchoOutcome AnswerSoapRequest(const EchoService& service, std::string_view contentType,
                              const std::optional<std::string>& soapAction, std::string_view body,
                              RequestDeadline::Clock::duration budget) {
    EchoOutcome outcome;
    outcome.operation = "-";
    try {
        // Ends with the try, so that a Fault is written whatever the time.
        const RequestDeadline deadline(budget);
        CheckContentType(contentType);
        SoapEnvelope request = ReadSoapEnvelope(body, service.OperationReader());
        const std::string operation = LocalName(request.operation);
        if (NamespaceOf(request.operation) != kOperationsNs || !service.HasOperation(operation))
            throw RequestRejected("no operation {" + SafeText(NamespaceOf(request.operation)) + "}" +
                                  SafeText(operation) + " in service " + service.Name());
        // Until here the outcome keeps its "-"; later faults, such as a wrong SOAPAction, carry
        // the operation's name.
        outcome.operation = operation;
        CheckSoapAction(soapAction, service.Name() + "#" + operation, service.Rules());
        outcome.envelope = WriteReplyEnvelope(service.Answer(request), service.Style());
        outcome.verdict = "echoed";
    } catch (const RequestRejected& rejected) {
        // SOAP 1.1 over HTTP gives a Fault status 500, also one that blames the client.
        outcome.httpStatus = 500;
        // The same bounded text goes to the client and into the log line.
        const std::string reason = SafeText(rejected.what(), kFaultChars);
        outcome.envelope = WriteFaultEnvelope(FaultCodeName(rejected.code()), reason);
        outcome.verdict = "fault: " + reason;
    }
    return outcome;
}

}  // namespace velt::server
