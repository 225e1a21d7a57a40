/*
 * Rewrites untrusted text so that it can stand in a message or a log line. SafeText decodes
 * character by character and escapes or replaces what may not appear, while PercentEncodedPath
 * works byte by byte and never decodes. Both move forward with each step and stop at a limit, so
 * the cost is bounded by the limit and not by the input's length.
 */
#include "RequestText.h"

#include <algorithm>
#include <cstdint>

#include "Utf8.h"

namespace velt::server {
namespace {

constexpr std::string_view kCutMark = "...[cut]";
constexpr char32_t kReplacement = 0xFFFD;

// Decodes one character at text[at]; a malformed sequence (stray or missing continuation
// bytes, an overlong form, a surrogate, beyond U+10FFFF) gives U+FFFD for its first byte.
char32_t NextCharacter(std::string_view text, std::size_t& at) {
    std::uint32_t code;
    const int length = DecodeUtf8(text, at, code);
    if (length <= 0) {
        ++at;
        return kReplacement;
    }
    at += static_cast<std::size_t>(length);
    return code;
}

// None of these lies above U+FFFF, which the four digits SafeText writes rely on.
bool MustBeEscaped(char32_t c) {
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029 || c == 0xFFFE || c == 0xFFFF;
}

// Writes the highest digit first and drops bits beyond the given digits: 0x0A with two digits
// gives "0A".
void AppendHex(std::string& out, std::uint32_t value, int digits) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) out += kHex[(value >> shift) & 0xF];
}

bool IsHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); }

// The percent sign is left out on purpose: PercentEncodedPath decides by what follows it.
bool IsPathCharacter(char c) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return true;
    return std::string_view("-._~!$&'()*+,;=:@/?").find(c) != std::string_view::npos;
}

}  // namespace

std::string SafeText(std::string_view text, std::size_t maxChars) {
    std::string out;
    // Four bytes is the longest UTF-8 character; escapes can be longer, and then the string simply
    // grows.
    out.reserve(std::min(text.size(), maxChars * 4) + kCutMark.size());
    std::size_t at = 0, characters = 0;
    while (at < text.size()) {
        // Tested only while input is left, so a text of exactly maxChars gets no mark. The limit
        // counts characters read, not written: 200 newlines pass uncut and give 800 bytes of
        // "\x0A".
        if (characters == maxChars) {
            out += kCutMark;
            break;
        }
        const char32_t c = NextCharacter(text, at);
        if (!MustBeEscaped(c)) {
            AppendUtf8(out, c);
        } else if (c < 0x100) {
            out += "\\x";
            AppendHex(out, c, 2);
        } else {
            out += "\\u";
            AppendHex(out, c, 4);
        }
        ++characters;
    }
    return out;
}

std::string Quoted(std::string_view text) { return '"' + SafeText(text) + '"'; }

std::string PercentEncodedPath(std::string_view path, std::size_t maxChars) {
    std::string out;
    for (std::size_t at = 0; at < path.size(); ++at) {
        // Here the limit counts bytes written. An encoded byte adds three at once, so with a limit
        // of 400 the output can reach 402 before the mark.
        if (out.size() >= maxChars) {
            out += kCutMark;
            break;
        }
        const char c = path[at];
        // "%2F" stays as it is, while the percent sign of "%zz", or one with fewer than two
        // characters after it, becomes "%25".
        const bool escape = c == '%' && at + 2 < path.size() && IsHexDigit(path[at + 1]) && IsHexDigit(path[at + 2]);
        if (IsPathCharacter(c) || escape) {
            out += c;
        } else {
            out += '%';
            AppendHex(out, static_cast<unsigned char>(c), 2);
        }
    }
    return out;
}

}  // namespace velt::server
