// The namespaces of SOAP 1.1 messages.
#pragma once

namespace velt {

inline constexpr const char* kEnvelopeNs = "http://schemas.xmlsoap.org/soap/envelope/";
inline constexpr const char* kEncodingNs = "http://schemas.xmlsoap.org/soap/encoding/";
// This text is also the start of kSchemaInstanceNs, so the two are told apart only by comparing
// whole strings.
inline constexpr const char* kSchemaNs = "http://www.w3.org/2001/XMLSchema";
inline constexpr const char* kSchemaInstanceNs = "http://www.w3.org/2001/XMLSchema-instance";

}  // namespace velt
