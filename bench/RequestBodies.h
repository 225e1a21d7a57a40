// The requests the server benchmarks post, written once: a baseDL document/literal request of
// one operation at one size, and the check that a reply echoes it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace velt::bench {

// Operations: echoString ("hello world"; size unused), echoStructArray (size records),
// echoStringArray (size items), echoBase64 and echoHexBinary (size bytes). Empty for any
// other operation.
std::string EchoRequestBody(std::string_view operation, std::size_t size);

// Whether reply (the body of a 200) holds the echo of EchoRequestBody(operation, size): the
// string, every record or item in order, or the bytes in canonical form.
bool IsEchoOf(std::string_view reply, std::string_view operation, std::size_t size);

}  // namespace velt::bench
