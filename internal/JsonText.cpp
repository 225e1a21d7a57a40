/*
 * Writes a JSON string byte by byte, escaping quotes, backslashes and control characters.
 */
#include "JsonText.h"

#include <cstdio>

namespace velt {

void AppendJsonString(std::string& out, std::string_view text) {
    out += '"';
    // Unsigned, because a signed char would make UTF-8 bytes from 0x80 up negative and send them
    // into the control character branch.
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
            out += escaped;
        } else {
            out += static_cast<char>(c);
        }
    }
    out += '"';
}

}  // namespace velt
