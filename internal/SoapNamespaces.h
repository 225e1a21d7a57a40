// The namespace URIs of SOAP 1.1 messages and of the round 2 interop services, shared by
// the runtime library and the reference server so that each is written once.
#pragma once

namespace velt {

inline constexpr const char* kEnvelopeNs = "http://schemas.xmlsoap.org/soap/envelope/";
inline constexpr const char* kEncodingNs = "http://schemas.xmlsoap.org/soap/encoding/";
inline constexpr const char* kSchemaNs = "http://www.w3.org/2001/XMLSchema";
inline constexpr const char* kSchemaInstanceNs = "http://www.w3.org/2001/XMLSchema-instance";
inline constexpr const char* kWsdlNs = "http://schemas.xmlsoap.org/wsdl/";
inline constexpr const char* kOperationsNs = "http://soapinterop.org/";
inline constexpr const char* kTypesNs = "http://soapinterop.org/xsd";

}  // namespace velt
