/*
 * Makes text fit for a failure reason in one pass that copies whole characters and holds white
 * space back until something follows it.
 */
#include "message/ReasonText.h"

#include <cstdint>

#include "Utf8.h"

namespace velt {
namespace {

const char kReplacement[] = "\xEF\xBF\xBD";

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
        // Leading and trailing space vanish this way: " a  b " gives "a b". The space written
        // counts towards the limit like any other character.
        if (space && !out.empty()) {
            if (characters == limit) return out + "...";
            out += ' ';
            ++characters;
        }
        space = false;
        if (characters == limit) return out + "...";
        uint32_t code;
        const int decoded = DecodeUtf8(text, at, code);
        const size_t length = decoded > 0 ? static_cast<size_t>(decoded) : 0;
        // An undecodable byte is replaced alone, so the loop moves on by one and tries to decode
        // again at the next byte.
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
