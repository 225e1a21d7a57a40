/*
 * Walks the text one UTF-8 character at a time, copying those fit to show and writing the rest as
 * hex escapes, until the text or the character limit runs out.
 */
#include "ShownText.h"

#include <cstdint>

#include "Utf8.h"

namespace interop {
namespace {

const char kHex[] = "0123456789ABCDEF";

// Writes the high digit first: 0x200E with four digits takes shifts 12, 8, 4 and 0 and gives 200E.
void AppendEscaped(std::string& out, const char* prefix, uint32_t code, int digits) {
    out += prefix;
    for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) out += kHex[(code >> shift) & 0x0F];
}

// The bidi controls, the line and paragraph separators, and the characters that show as
// nothing (zero width, the byte order mark).
bool HidesReordersOrBreaks(uint32_t code) {
    return (code >= 0x200B && code <= 0x200F) || (code >= 0x2028 && code <= 0x202E) ||
           (code >= 0x2060 && code <= 0x2069) || code == 0x061C || code == 0xFEFF;
}

}  // namespace

std::string ShownText(const std::string& text, size_t from, size_t limit) {
    while (from > 0 && from < text.size() && (static_cast<unsigned char>(text[from]) & 0xC0) == 0x80) --from;
    std::string out = from > 0 ? "..." : "";
    size_t characters = 0;
    for (size_t at = from; at < text.size();) {
        // Tested only when another character remains, so text of exactly `limit` characters gets
        // no closing dots. An escape counts as one character, which lets the result grow longer
        // than `limit`.
        if (characters++ == limit) return out + "...";
        uint32_t code = 0;
        const int length = velt::DecodeUtf8(text, at, code);
        if (length <= 0) {
            AppendEscaped(out, "\\x", static_cast<unsigned char>(text[at]), 2);
            ++at;
            continue;
        }
        if (code < 0x20 || code == 0x7F) {
            AppendEscaped(out, "\\x", code, 2);
        } else if (code >= 0x80 && code <= 0x9F) {
            AppendEscaped(out, "\\u", code, 4);
        } else if (HidesReordersOrBreaks(code)) {
            AppendEscaped(out, "\\u", code, 4);
        } else {
            out.append(text, at, static_cast<size_t>(length));
        }
        at += static_cast<size_t>(length);
    }
    return out;
}

}  // namespace interop
