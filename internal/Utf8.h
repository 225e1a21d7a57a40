// UTF-8 as the library, the server and velt-interop read and write it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace velt {

// Decodes the UTF-8 sequence at `text[at]` into `code`: its length when it is a shortest
// form of a scalar value, 0 when it is not UTF-8 (overlong, a surrogate, beyond U+10FFFF,
// a stray byte), -1 when the text ends inside it. Inline: the escape and the scanner call it
// for every character beyond ASCII.
inline int DecodeUtf8(std::string_view text, size_t at, uint32_t& code) {
    auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
    unsigned char lead = byte(at);
    if (lead < 0x80) {
        code = lead;
        return 1;
    }
    int length = lead >= 0xF8 ? 0 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
    if (length == 0) return 0;
    code = lead & (0x7F >> length);
    for (int k = 1; k < length; ++k) {
        if (at + k >= text.size()) return -1;
        if ((byte(at + k) & 0xC0) != 0x80) return 0;
        code = code << 6 | (byte(at + k) & 0x3F);
    }
    static const uint32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < smallest[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
    return length;
}

// Appends the UTF-8 form of `code`, a scalar value.
void AppendUtf8(std::string& out, uint32_t code);

}  // namespace velt
