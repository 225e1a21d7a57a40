// Names and namespace names as XML 1.0 (fifth edition) with namespaces allows them.
#pragma once

#include <cstdint>
#include <string_view>

namespace velt {

bool IsNameStartChar(uint32_t code);  // ':' included, as in XML 1.0
bool IsNameChar(uint32_t code);

// Whether `name` is a non-empty UTF-8 NCName (a Name without colons).
bool IsNCName(std::string_view name);

// Whether `text` is made of the characters of a URI reference (RFC 3986), as a namespace
// name must be: ASCII letters, digits, "-._~:/?#[]@!$&'()*+,;=" and %-escapes.
bool IsUriReference(std::string_view text);

}  // namespace velt
