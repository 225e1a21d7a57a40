/*
 * Namespace names shared as compile-time constants; XML compares such names character by
 * character, so the trailing slash that some of these have and others lack is part of the name.
 */
#pragma once

namespace velt::server {

inline constexpr const char* kEnvelopeNs = "http://schemas.xmlsoap.org/soap/envelope/";
inline constexpr const char* kEncodingNs = "http://schemas.xmlsoap.org/soap/encoding/";
inline constexpr const char* kSchemaNs = "http://www.w3.org/2001/XMLSchema";
inline constexpr const char* kSchemaInstanceNs = "http://www.w3.org/2001/XMLSchema-instance";
inline constexpr const char* kOperationsNs = "http://soapinterop.org/";
inline constexpr const char* kTypesNs = "http://soapinterop.org/xsd";
inline constexpr const char* kWsdlNs = "http://schemas.xmlsoap.org/wsdl/";

}  // namespace velt::server
