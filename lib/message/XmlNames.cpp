/*
 * Tests characters and whole strings against the XML rules for names and namespace names. IsNCName
 * walks UTF-8 text, judging ASCII bytes itself and decoding the rest for the two character tests.
 */
#include "message/XmlNames.h"

#include "Utf8.h"

namespace velt {

bool IsNameStartChar(uint32_t c) {
    if (c < 0x80) return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':';
    // The gaps matter: U+00D7 and U+00F7, the multiplication and division signs, are left out, and
    // so are the surrogates.
    return (c >= 0xC0 && c <= 0xD6) || (c >= 0xD8 && c <= 0xF6) || (c >= 0xF8 && c <= 0x2FF) ||
           (c >= 0x370 && c <= 0x37D) || (c >= 0x37F && c <= 0x1FFF) || (c >= 0x200C && c <= 0x200D) ||
           (c >= 0x2070 && c <= 0x218F) || (c >= 0x2C00 && c <= 0x2FEF) || (c >= 0x3001 && c <= 0xD7FF) ||
           (c >= 0xF900 && c <= 0xFDCF) || (c >= 0xFDF0 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0xEFFFF);
}

bool IsNameChar(uint32_t c) {
    if (c < 0x80) return IsNameStartChar(c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
    return IsNameStartChar(c) || c == 0xB7 || (c >= 0x300 && c <= 0x36F) || (c >= 0x203F && c <= 0x2040);
}

bool IsNCName(std::string_view name) {
    if (name.empty()) return false;
    for (size_t at = 0; at < name.size();) {
        const unsigned char c = static_cast<unsigned char>(name[at]);
        if (c < 0x80) {
            // The ASCII name characters, without the colon.
            bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
            // Digits, '-' and '.' may not come first: "a-1" passes, "1a" does not.
            if (!letter && (at == 0 || !((c >= '0' && c <= '9') || c == '-' || c == '.'))) return false;
            ++at;
            continue;
        }
        uint32_t code;
        int length = DecodeUtf8(name, at, code);
        // Must come before the advance: a length of 0 would keep the loop in place, and a negative
        // one would wrap in the cast.
        if (length <= 0 || !(at == 0 ? IsNameStartChar(code) : IsNameChar(code))) return false;
        at += static_cast<size_t>(length);
    }
    return true;
}

// An empty text passes.
bool IsUriReference(std::string_view text) {
    // Filled once, on the first call, and only read afterwards.
    static const struct Allowed {
        bool ascii[128] = {};
        Allowed() {
            for (unsigned char c : std::string_view("-._~:/?#[]@!$&'()*+,;=%")) ascii[c] = true;
            for (int c = '0'; c <= '9'; ++c) ascii[c] = true;
            for (int c = 'a'; c <= 'z'; ++c) ascii[c] = ascii[c - 'a' + 'A'] = true;
        }
    } allowed;
    auto hex = [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); };
    for (size_t at = 0; at < text.size(); ++at) {
        const unsigned char c = static_cast<unsigned char>(text[at]);
        // The range test comes first because the table has only 128 entries.
        if (c >= 0x80 || !allowed.ascii[c]) return false;
        if (c == '%') {
            // Both digits must lie inside the text: "%41" passes, "%4" is refused.
            if (at + 2 >= text.size() || !hex(text[at + 1]) || !hex(text[at + 2])) return false;
            at += 2;
        }
    }
    return true;
}

}  // namespace velt
