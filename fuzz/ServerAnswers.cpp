/*
 * Puts a request to an echo service in-process and checks the shape of what comes back. A caller
 * picks a service with ServiceAt, passes it to AskChecked, and may then use ResponseOf on the
 * returned Answer, which holds both the outcome and the parsed reply. A broken expectation goes to
 * Fail, which ends the process, so an Answer that is returned has passed all the checks.
 */
#include "ServerAnswers.h"

#include "EchoServices.h"
#include "SoapNamespaces.h"
#include "SchemaValidator.h"

#include <libxml/parser.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace velt::fuzz {
namespace {

using server::RequestRules;

constexpr std::size_t kMaxReasonBytes = 4096;

// Made once, as the server makes them at start: its schemas are read from what is embedded.
const std::vector<std::unique_ptr<server::EchoService>>& Services(RequestRules rules) {
    // The comma expression lets the call initialize a static, so it runs once and before either
    // set of services is built. The first call builds both sets, whichever rules it asks for.
    static const bool embeddedOnly = (server::RestrictXmlLoadingToEmbeddedSchemas(), true);
    (void)embeddedOnly;
    static const auto soap11 = server::MakeEchoServices(RequestRules::Soap11);
    static const auto strict = server::MakeEchoServices(RequestRules::Strict);
    return rules == RequestRules::Strict ? strict : soap11;
}

xmlNode* FirstElement(xmlNode* node) {
    while (node && node->type != XML_ELEMENT_NODE) node = node->next;
    return node;
}

}  // namespace

const server::EchoService* ServiceAt(RequestRules rules, std::string_view path) {
    // For "/velt/baseDL" the last slash is at 5, so the name is "baseDL" and the six characters
    // before it must equal "/velt/". Without a slash, rfind gives npos, adding 1 wraps to 0, and
    // the empty prefix is refused.
    const std::string_view name = path.substr(path.rfind('/') + 1);
    if (path.substr(0, path.size() - name.size()) != "/velt/") return nullptr;
    for (const auto& service : Services(rules)) {
        if (service->Name() == name) return service.get();
    }
    return nullptr;
}

Answer AskChecked(const server::EchoService& service, const std::optional<std::string>& soapAction,
                  std::string_view body) {
    Answer answer{server::AnswerSoapRequest(service, "text/xml; charset=utf-8", soapAction, body), nullptr};
    const std::string& envelope = answer.outcome.envelope;
    // The parser takes its length as an int, so this check must precede the cast below. Fail also
    // casts lengths to int, hence the empty reply text.
    if (envelope.size() > static_cast<std::size_t>(INT32_MAX)) Fail("the answer is too large", body, "");
    answer.reply.reset(xmlReadMemory(envelope.data(), static_cast<int>(envelope.size()), nullptr, nullptr,
                                     XML_PARSE_NONET | XML_PARSE_HUGE | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
    if (!answer.reply) Fail("the answer is not well-formed XML", body, envelope);
    xmlNode* root = xmlDocGetRootElement(answer.reply.get());
    if (!server::IsElement(root, velt::kEnvelopeNs, "Envelope"))
        Fail("the answer is no SOAP envelope", body, envelope);
    xmlNode* soapBody = FirstElement(root->children);
    if (!server::IsElement(soapBody, velt::kEnvelopeNs, "Body")) Fail("the answer has no Body", body, envelope);
    xmlNode* content = FirstElement(soapBody->children);
    const bool fault = server::IsElement(content, velt::kEnvelopeNs, "Fault");
    if (answer.outcome.httpStatus == 500) {
        // The status, the body element and the verdict must agree: a 500 needs both a Fault
        // element and a verdict starting with "fault: ".
        if (!fault || answer.outcome.verdict.rfind("fault: ", 0) != 0) Fail("a 500 answer is no Fault", body, envelope);
        // Every piece of the request a reason quotes is cut: a longer reason copied too much.
        if (answer.outcome.verdict.size() > kMaxReasonBytes) Fail("a Fault's reason is unbounded", body, envelope);
    } else if (answer.outcome.httpStatus == 200) {
        const std::string response = answer.outcome.operation + "Response";
        if (!server::IsElement(content, velt::kOperationsNs, response.c_str()) || answer.outcome.verdict != "echoed")
            Fail("a 200 answer is not the operation's response", body, envelope);
    } else {
        Fail("the answer's status is neither 200 nor 500", body, envelope);
    }
    return answer;
}

// Checks nothing itself and relies on AskChecked having found the root and Body. The node belongs
// to answer.reply and must not outlive it; for a 500 answer it is the Fault.
xmlNode* ResponseOf(const Answer& answer) {
    xmlNode* soapBody = FirstElement(xmlDocGetRootElement(answer.reply.get())->children);
    return FirstElement(soapBody->children);
}

void Fail(std::string_view what, std::string_view request, std::string_view reply) {
    // The views need not end in a zero byte, so each is printed with an explicit length.
    std::fprintf(stderr, "%.*s\n---- request\n%.*s\n---- reply\n%.*s\n", static_cast<int>(what.size()), what.data(),
                 static_cast<int>(request.size()), request.data(), static_cast<int>(reply.size()), reply.data());
    std::abort();
}

}  // namespace velt::fuzz
