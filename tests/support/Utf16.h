// Replies in UTF-16, for the parser's tests and benchmarks.
#pragma once

#include <string>

namespace velt::test {

// UTF-16LE with a byte order mark, of UTF-8 text holding characters of the BMP only.
inline std::string Utf16(const std::string& utf8) {
    std::string out = "\xff\xfe";
    out.reserve(2 + 2 * utf8.size());
    for (size_t i = 0; i < utf8.size();) {
        const unsigned char c = static_cast<unsigned char>(utf8[i]);
        unsigned code = c;
        if (c >= 0xe0) {
            code = (c & 0x0fu) << 12 | (utf8[i + 1] & 0x3fu) << 6 | (utf8[i + 2] & 0x3fu);
            i += 3;
        } else if (c >= 0xc0) {
            code = (c & 0x1fu) << 6 | (utf8[i + 1] & 0x3fu);
            i += 2;
        } else {
            ++i;
        }
        out += static_cast<char>(code & 0xff);
        out += static_cast<char>(code >> 8);
    }
    return out;
}

}  // namespace velt::test
