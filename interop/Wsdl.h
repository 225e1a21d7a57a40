// A service named by its WSDL: the description read over HTTP or from a local file, and
// the service then called at its soap:address.
#pragma once

#include <string>

#include "Endpoints.h"

namespace interop {

// The soap:address location of the first port in `wsdl`; empty when there is none or the
// text is no well-formed XML.
std::string SoapAddress(const std::string& wsdl);

// Reads the WSDL at `target.url` (waiting up to `timeoutSeconds`) and sets the target's
// address, host and port from it; false with `why`.
bool ResolveWsdl(Target& target, double timeoutSeconds, std::string& why);

}  // namespace interop
