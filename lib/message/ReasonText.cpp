#include "message/ReasonText.h"

namespace velt {
namespace {

const char kReplacement[] = "\xEF\xBF\xBD";

// The length of the valid UTF-8 sequence starting at `at`, or 0.
size_t SequenceLength(std::string_view text, size_t at) {
    const auto byte = [&text](size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    if (lead < 0x80) return 1;
    size_t length = 0;
    unsigned min = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        min = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        min = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        min = 0x10000;
    } else {
        return 0;
    }
    if (at + length > text.size()) return 0;
    unsigned code = lead & (0x7F >> length);
    for (size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80) return 0;
        code = (code << 6) | (byte(at + i) & 0x3F);
    }
    if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
    return length;
}

}  // namespace

std::string ReasonText(std::string_view text, size_t limit) {
    std::string out;
    size_t characters = 0;
    bool space = false;
    for (size_t at = 0; at < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[at]);
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
            space = true;
            ++at;
            continue;
        }
        if (space && !out.empty()) {
            if (characters == limit) return out + "...";
            out += ' ';
            ++characters;
        }
        space = false;
        if (characters == limit) return out + "...";
        const size_t length = SequenceLength(text, at);
        if (length == 0 || c < 0x20 || c == 0x7F) {
            out += kReplacement;
            at += length == 0 ? 1 : length;
        } else {
            out.append(text.substr(at, length));
            at += length;
        }
        ++characters;
    }
    return out;
}

std::string ExpandedName(std::string_view local, std::string_view ns) {
    std::string name;
    if (!ns.empty()) name.append("{").append(ns).append("}");
    return name.append(local);
}

}  // namespace velt
