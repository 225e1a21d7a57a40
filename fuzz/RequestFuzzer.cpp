// Feeds arbitrary requests to the three echo services in both modes, at the function that
// answers a request body. An input is the request path, the SOAPAction value (an empty line:
// no header) and the body, each of the first two on a line of its own. Every answer must be
// well-formed, the operation's response with 200 or a Fault with 500; an echo sent back in
// the request's own names must be echoed unchanged.
#include "ServerAnswers.h"

#include "RequestRejected.h"
#include "SoapEnvelope.h"

#include <libxml/tree.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using velt::fuzz::Answer;
using velt::server::RequestRules;

std::string_view NextLine(std::string_view& input) {
    const std::size_t end = input.find('\n');
    const std::string_view line = input.substr(0, end);
    input.remove_prefix(end == std::string_view::npos ? input.size() : end + 1);
    return line;
}

std::vector<std::string> ChildNames(xmlNode* element) {
    std::vector<std::string> names;
    for (xmlNode* child : velt::server::ElementChildren(element)) names.push_back(velt::server::LocalName(child));
    return names;
}

// The reply turned into the request that sends its values back: the response wrapper and its
// children renamed to the request's, the rest (envelope, namespaces, multi-refs) as it is.
// Nothing when the response does not have one child per request parameter.
std::optional<std::string> EchoSentBack(const Answer& answer, std::string_view body) try {
    const velt::server::SoapEnvelope request = velt::server::ReadSoapEnvelope(body);
    const std::vector<std::string> names = ChildNames(request.operation);
    xmlNode* response = velt::fuzz::ResponseOf(answer);
    const std::vector<xmlNode*> results = velt::server::ElementChildren(response);
    if (results.size() != names.size()) return std::nullopt;
    xmlNodeSetName(response, request.operation->name);
    for (std::size_t i = 0; i < results.size(); ++i)
        xmlNodeSetName(results[i], reinterpret_cast<const xmlChar*>(names[i].c_str()));
    xmlChar* text = nullptr;
    int size = 0;
    xmlDocDumpMemory(answer.reply.get(), &text, &size);
    std::string resent(reinterpret_cast<const char*>(text), static_cast<std::size_t>(size));
    xmlFree(text);
    return resent;
} catch (const velt::server::RequestRejected&) {
    return std::nullopt;  // text beside the parameters: no names to send them back under
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::string_view path = NextLine(input);
    const std::string_view action = NextLine(input);
    const std::optional<std::string> soapAction =
        action.empty() ? std::nullopt : std::optional<std::string>(std::string(action));
    for (RequestRules rules : {RequestRules::Soap11, RequestRules::Strict}) {
        const velt::server::EchoService* service = velt::fuzz::ServiceAt(rules, path);
        if (!service) return -1;  // not worth keeping in the corpus
        const Answer first = velt::fuzz::AskChecked(*service, soapAction, input);
        if (first.outcome.httpStatus != 200) continue;
        const std::string echo = first.outcome.envelope;
        const std::optional<std::string> resent = EchoSentBack(first, input);
        if (!resent) continue;
        const Answer second = velt::fuzz::AskChecked(*service, soapAction, *resent);
        if (second.outcome.envelope != echo)
            velt::fuzz::Fail("the echo sent back came back changed", *resent, second.outcome.envelope);
    }
    return 0;
}
