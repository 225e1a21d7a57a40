#pragma once
// What the server fuzz targets share: the services in both modes, asked as HTTP would ask
// them, and the checks every answer must pass. A failed check prints what was asked and
// answered and aborts, which libFuzzer reports as a crash.

#include "EchoEndpoint.h"
#include "XmlDocument.h"

#include <optional>
#include <string>
#include <string_view>

namespace velt::fuzz {

// The service at a request path's last segment (/velt/baseDL), in the given mode; nullptr
// for a path that names none.
const server::EchoService* ServiceAt(server::RequestRules rules, std::string_view path);

struct Answer {
    server::EchoOutcome outcome;
    server::XmlDocPtr reply;
};

// Asks the service and checks the answer: well-formed XML, a SOAP envelope whose Body holds
// the operation's response with status 200 or a Fault of a bounded reason with status 500.
Answer AskChecked(const server::EchoService& service, const std::optional<std::string>& soapAction,
                  std::string_view body);

// The response element of a checked 200 answer.
xmlNode* ResponseOf(const Answer& answer);

// Prints what went wrong and aborts.
[[noreturn]] void Fail(std::string_view what, std::string_view request, std::string_view reply);

}  // namespace velt::fuzz
