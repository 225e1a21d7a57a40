// Writes the SOAP 1.1 reply and Fault envelopes the services send back.
#pragma once

#include "XmlElement.h"

#include <string>
#include <string_view>

namespace velt::server {

enum class EnvelopeStyle { Literal, Encoded };

// Writes a reply envelope around the response wrapper. The wrapper's name is written in the
// operations namespace (prefix ns1); in the encoded style the envelope also declares xsd, xsi,
// SOAP-ENC and ns2 (the types namespace), which the typed values use, and the encodingStyle.
std::string WriteReplyEnvelope(const XmlElement& responseWrapper, EnvelopeStyle style);

// faultCode is a local name in the envelope namespace (Client, Server, VersionMismatch, ...).
std::string WriteFaultEnvelope(std::string_view faultCode, std::string_view faultString);

}  // namespace velt::server
