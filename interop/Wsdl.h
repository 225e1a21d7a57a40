// A service named by its WSDL: the description read over HTTP or from a local file, and
// the service then called at its soap:address.
#pragma once

#include <set>
#include <string>

#include "Endpoints.h"

namespace interop {

// What velt-interop reads of a WSDL: where the service is and what it offers.
struct WsdlSummary {
    std::string address;                 // the soap:address location of the first port
    std::set<std::string> operations;    // named in its port types and bindings
    std::set<std::string> bodyUses;      // of its soap:body elements: "literal", "encoded"
    std::string problem;                 // why the text is no well-formed XML; empty when it is
};

// Empty but for `problem` when the text is no well-formed XML.
WsdlSummary Summarize(const std::string& wsdl);

// The soap:address location of the first port in `wsdl`; empty when there is none or the
// text is no well-formed XML.
std::string SoapAddress(const std::string& wsdl);

// Reads the WSDL at `target.url` (waiting up to `timeoutSeconds`), checks that it describes
// the service `client` calls (its operations, in its style) and sets the target's address,
// host and port from it; false with `why`, and `unanswered` when the server did not answer in
// time.
bool ResolveWsdl(Target& target, const ClientInfo& client, double timeoutSeconds, std::string& why,
                 bool& unanswered);

}  // namespace interop
