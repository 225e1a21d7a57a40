// Text as XML 1.0 (fifth edition) carries it: which characters it allows, and the escape
// that the request writer, the reference server and velt-interop's reports all use.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace velt {

// Whether `code` is a Char of XML 1.0: tab, line feed, carriage return and everything from
// U+0020 but the surrogates, U+FFFE and U+FFFF.
inline bool IsXmlChar(uint32_t code) {
    return code >= 0x20 ? code < 0xD800 || (code >= 0xE000 && code <= 0xFFFD) || (code >= 0x10000 && code <= 0x10FFFF)
                        : code == '\t' || code == '\n' || code == '\r';
}

// What the escape does with a byte XML 1.0 cannot carry: one that is not UTF-8, or starts a
// control character other than tab, line feed and carriage return.
enum class UnfitBytes {
    Refuse,   // the escape appends nothing and answers false
    Replace,  // each such byte or character becomes '?'
    Keep,     // copied as it is: for text known to be XML's, or sent on purpose to be refused
};

// Appends `text` escaped for element content, or for a double-quoted attribute value (where
// tab and line ends are escaped too, so that they are read back as they were).
bool AppendXmlEscaped(std::string& out, std::string_view text, bool attribute, UnfitBytes unfit = UnfitBytes::Refuse);

// For `count` NUL-terminated texts that all go into element content as they are (printable
// ASCII, tab, line feed, no markup character, none null): their lengths into `lengths` and
// the sum of them; npos when some byte of one needs an escape or a check.
size_t PlainContentLengths(const char* const* texts, size_t count, size_t* lengths);

}  // namespace velt
