#include "message/LexicalForms.h"

namespace velt {
namespace {

const char kBase64Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
const char kHexDigits[] = "0123456789ABCDEF";

int Base64Value(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

bool IsXmlSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

}  // namespace

void WriteBase64(const unsigned char* data, size_t size, std::string& out) {
    out.reserve(out.size() + (size + 2) / 3 * 4);
    for (size_t i = 0; i < size; i += 3) {
        uint32_t group = data[i] << 16;
        if (i + 1 < size) group |= data[i + 1] << 8;
        if (i + 2 < size) group |= data[i + 2];
        out += kBase64Alphabet[(group >> 18) & 63];
        out += kBase64Alphabet[(group >> 12) & 63];
        out += i + 1 < size ? kBase64Alphabet[(group >> 6) & 63] : '=';
        out += i + 2 < size ? kBase64Alphabet[group & 63] : '=';
    }
}

bool ReadBase64(std::string_view text, std::string& bytes) {
    bytes.clear();
    uint32_t group = 0;
    int inGroup = 0, padding = 0;
    for (char c : text) {
        if (IsXmlSpace(c)) continue;
        if (c == '=') {
            // Padding closes the last group: at most two, never as its first two characters.
            if (inGroup < 2) return false;
            ++padding;
            group <<= 6;
            if (++inGroup < 4) continue;
        } else {
            int value = Base64Value(c);
            if (value < 0 || padding > 0) return false;
            group = group << 6 | static_cast<uint32_t>(value);
            if (++inGroup < 4) continue;
        }
        bytes += static_cast<char>(group >> 16);
        if (padding < 2) bytes += static_cast<char>(group >> 8);
        if (padding < 1) bytes += static_cast<char>(group);
        group = 0;
        inGroup = 0;
        if (padding > 0) padding = 3;  // nothing but white space may follow
    }
    return inGroup == 0;
}

void WriteHex(const unsigned char* data, size_t size, std::string& out) {
    out.reserve(out.size() + size * 2);
    for (size_t i = 0; i < size; ++i) {
        out += kHexDigits[data[i] >> 4];
        out += kHexDigits[data[i] & 15];
    }
}

bool ReadHex(std::string_view text, std::string& bytes) {
    bytes.clear();
    text = TrimXmlSpace(text);
    if (text.size() % 2 != 0) return false;
    bytes.reserve(text.size() / 2);
    for (size_t i = 0; i < text.size(); i += 2) {
        int high = HexValue(text[i]), low = HexValue(text[i + 1]);
        if (high < 0 || low < 0) return false;
        bytes += static_cast<char>(high << 4 | low);
    }
    return true;
}

}  // namespace velt
