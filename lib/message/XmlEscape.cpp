#include "message/XmlEscape.h"

namespace velt {

int DecodeUtf8(std::string_view text, size_t at, uint32_t& code) {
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

bool IsNameStartChar(uint32_t c) {
    if (c < 0x80) return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':';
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
            if (!letter && (at == 0 || !((c >= '0' && c <= '9') || c == '-' || c == '.'))) return false;
            ++at;
            continue;
        }
        uint32_t code;
        int length = DecodeUtf8(name, at, code);
        if (length <= 0 || !(at == 0 ? IsNameStartChar(code) : IsNameChar(code))) return false;
        at += static_cast<size_t>(length);
    }
    return true;
}

bool IsUriReference(std::string_view text) {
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
        if (c >= 0x80 || !allowed.ascii[c]) return false;
        if (c == '%') {
            if (at + 2 >= text.size() || !hex(text[at + 1]) || !hex(text[at + 2])) return false;
            at += 2;
        }
    }
    return true;
}

namespace {

// What each byte asks of the escaper, in element content and in an attribute value:
// nothing (it stays as it is), an escape, or a check (a control byte or the start of a
// multi-byte sequence). One table per place, so that a run of plain bytes costs one look each.
enum ByteKind : unsigned char { kPlain, kEscape, kCheck };

struct ByteKinds {
    ByteKind content[256];
    ByteKind attribute[256];
    ByteKinds() {
        for (int c = 0; c < 256; ++c) content[c] = c >= 0x20 && c < 0x80 ? kPlain : kCheck;
        content[static_cast<unsigned char>('\t')] = content[static_cast<unsigned char>('\n')] = kPlain;
        for (char c : {'&', '<', '>', '\r'}) content[static_cast<unsigned char>(c)] = kEscape;
        for (int c = 0; c < 256; ++c) attribute[c] = content[c];
        for (char c : {'"', '\t', '\n'}) attribute[static_cast<unsigned char>(c)] = kEscape;
    }
};
const ByteKinds kBytes;

const char* EscapeFor(char c) {
    switch (c) {
        case '&':
            return "&amp;";
        case '<':
            return "&lt;";
        case '>':
            return "&gt;";
        // A raw carriage return would be read back as a line feed; in an attribute, tab
        // and line feed would be read back as spaces.
        case '\r':
            return "&#13;";
        case '"':
            return "&quot;";
        case '\t':
            return "&#9;";
        default:
            return "&#10;";
    }
}

}  // namespace

size_t PlainContentLengths(const char* const* texts, size_t count, size_t* lengths) {
    const ByteKind* const kinds = kBytes.content;
    auto plain = [kinds](const char* at) { return kinds[static_cast<unsigned char>(*at)] == kPlain; };
    size_t total = 0;
    for (size_t i = 0; i < count; ++i) {
        const char* const text = texts[i];
        if (!text) return std::string_view::npos;
        // NUL is a control byte: the scan stops at the end without counting. Four at a time,
        // each byte looked at once, and only once the one before it was plain.
        const char* at = text;
        for (;; at += 4) {
            if (!plain(at)) break;
            if (!plain(at + 1)) {
                at += 1;
                break;
            }
            if (!plain(at + 2)) {
                at += 2;
                break;
            }
            if (!plain(at + 3)) {
                at += 3;
                break;
            }
        }
        if (*at != '\0') return std::string_view::npos;
        total += lengths[i] = static_cast<size_t>(at - text);
    }
    return total;
}

bool AppendEscaped(std::string& out, std::string_view text, bool attribute) {
    const ByteKind* kinds = attribute ? kBytes.attribute : kBytes.content;
    const size_t start = out.size();
    const char* data = text.data();
    const size_t size = text.size();
    size_t plain = 0;  // the start of the run not yet copied
    for (size_t at = 0;;) {
        while (at < size && kinds[static_cast<unsigned char>(data[at])] == kPlain) ++at;
        if (at == size) break;
        if (kinds[static_cast<unsigned char>(data[at])] == kCheck) {
            uint32_t code;
            int length = DecodeUtf8(text, at, code);
            if (length <= 0 || !IsXmlChar(code)) {
                out.resize(start);
                return false;
            }
            at += static_cast<size_t>(length);
        } else {
            out.append(data + plain, at - plain);
            out += EscapeFor(data[at]);
            plain = ++at;
        }
    }
    out.append(data + plain, size - plain);
    return true;
}

}  // namespace velt
