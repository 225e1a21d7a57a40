#include "XmlText.h"

#include <cstring>

#include "Utf8.h"

namespace velt {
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

// Sixteen bytes, compared all at once (the compiler's vector extension: SSE2 on x86-64,
// NEON on ARM, a loop elsewhere).
typedef signed char Bytes16 __attribute__((vector_size(16)));

// Whether some byte of `bytes` may ask for more than a copy: a control byte, one beyond ASCII
// (both below 0x20 as signed bytes) or a markup character. Tab and line feed count too; the
// byte loop then sorts them out.
bool MayNeedLook(Bytes16 bytes, bool attribute) {
    Bytes16 flags = (bytes < 0x20) | (bytes == '&') | (bytes == '<') | (bytes == '>');
    if (attribute) flags |= bytes == '"';
    uint64_t halves[2];
    std::memcpy(halves, &flags, sizeof halves);
    return (halves[0] | halves[1]) != 0;
}

// The end of the run of plain bytes from `at`: sixteen bytes a step while none of them needs
// a look (base64 and hex text never does), a byte a step through those that may.
size_t PlainRunEnd(const char* data, size_t at, size_t size, bool attribute, const ByteKind* kinds) {
    for (;;) {
        for (Bytes16 bytes; size - at >= sizeof bytes; at += sizeof bytes) {
            std::memcpy(&bytes, data + at, sizeof bytes);
            if (MayNeedLook(bytes, attribute)) break;
        }
        const size_t end = size - at < sizeof(Bytes16) ? size : at + sizeof(Bytes16);
        while (at < end && kinds[static_cast<unsigned char>(data[at])] == kPlain) ++at;
        if (at < end || at == size) return at;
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

bool AppendXmlEscaped(std::string& out, std::string_view text, bool attribute, UnfitBytes unfit) {
    const ByteKind* kinds = attribute ? kBytes.attribute : kBytes.content;
    const size_t start = out.size();
    const char* data = text.data();
    const size_t size = text.size();
    size_t plain = 0;  // the start of the run not yet copied
    for (size_t at = 0;;) {
        at = PlainRunEnd(data, at, size, attribute, kinds);
        if (at == size) break;
        if (kinds[static_cast<unsigned char>(data[at])] == kEscape) {
            out.append(data + plain, at - plain);
            out += EscapeFor(data[at]);
            plain = ++at;
            continue;
        }
        uint32_t code;
        const int length = DecodeUtf8(text, at, code);
        if (length > 0 && IsXmlChar(code)) {
            at += static_cast<size_t>(length);
            continue;
        }
        // Rare: what XML cannot carry.
        if (unfit == UnfitBytes::Refuse) {
            out.resize(start);
            return false;
        }
        const size_t unfitBytes = length > 0 ? static_cast<size_t>(length) : 1;
        if (unfit == UnfitBytes::Replace) {
            out.append(data + plain, at - plain);
            out += '?';
            plain = at + unfitBytes;
        }
        at += unfitBytes;
    }
    out.append(data + plain, size - plain);
    return true;
}

}  // namespace velt
