// Constants that the three clients share.
#pragma once

// The published namespaces of the round 2 interop descriptions.
inline constexpr const char* INTEROP_OPERATIONS_NS = "http://soapinterop.org/";
inline constexpr const char* INTEROP_TYPES_NS = "http://soapinterop.org/xsd";

// The host a client talks to when none is given.
inline constexpr const char* DEFAULT_HOST = "localhost";
inline constexpr const char* DEFAULT_PORT = "80";
