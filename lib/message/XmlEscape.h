// Text and names as XML 1.0 (fifth edition) with namespaces carries them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace velt {

// Decodes the UTF-8 sequence at `text[at]` into `code`: its length when it is a shortest
// form of a scalar value, 0 when it is not UTF-8 (overlong, a surrogate, beyond U+10FFFF,
// a stray byte), -1 when the text ends inside it.
int DecodeUtf8(std::string_view text, size_t at, uint32_t& code);

// Whether `code` is a Char of XML 1.0: tab, line feed, carriage return and everything from
// U+0020 but the surrogates, U+FFFE and U+FFFF.
inline bool IsXmlChar(uint32_t code) {
    return code >= 0x20 ? code < 0xD800 || (code >= 0xE000 && code <= 0xFFFD) || (code >= 0x10000 && code <= 0x10FFFF)
                        : code == '\t' || code == '\n' || code == '\r';
}
bool IsNameStartChar(uint32_t code);  // ':' included, as in XML 1.0
bool IsNameChar(uint32_t code);

// Whether `name` is a non-empty UTF-8 NCName (a Name without colons).
bool IsNCName(std::string_view name);

// Whether `text` is made of the characters of a URI reference (RFC 3986), as a namespace
// name must be: ASCII letters, digits, "-._~:/?#[]@!$&'()*+,;=" and %-escapes.
bool IsUriReference(std::string_view text);

// Appends `text` escaped for element content, or for a double-quoted attribute value.
// False, with nothing appended, when the text is not UTF-8 or holds a character that
// XML 1.0 cannot carry (control characters other than tab, line feed, carriage return).
bool AppendEscaped(std::string& out, std::string_view text, bool attribute);

// For `count` NUL-terminated texts that all go into element content as they are (printable
// ASCII, tab, line feed, no markup character, none null): their lengths into `lengths` and
// the sum of them; npos when some byte of one needs an escape or a check.
size_t PlainContentLengths(const char* const* texts, size_t count, size_t* lengths);

}  // namespace velt
