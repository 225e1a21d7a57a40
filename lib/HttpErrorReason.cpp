#include "HttpErrorReason.h"

#include <cctype>
#include <cstdint>
#include <string_view>

#include "Utf8.h"
#include "message/ReasonText.h"

namespace velt {
namespace {

constexpr size_t kShownCharacters = 80;
// Enough text gathered to show kShownCharacters of it, however it is encoded.
constexpr size_t kGatheredBytes = 4 * kShownCharacters + 8;

bool StartsWithNoCase(std::string_view text, size_t at, std::string_view prefix) {
    if (text.size() - at < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[at + i])) != prefix[i]) return false;
    return true;
}

size_t FindNoCase(std::string_view text, size_t from, std::string_view lowered) {
    for (size_t at = text.find('<', from); at != std::string_view::npos; at = text.find('<', at + 1))
        if (StartsWithNoCase(text, at, lowered)) return at;
    return std::string_view::npos;
}

// `<name` followed by the end of the name: `<title>` and `<title lang="en">`, not `<titles>`.
bool OpensElement(std::string_view text, size_t at, std::string_view name) {
    if (!StartsWithNoCase(text, at + 1, name)) return false;
    const size_t after = at + 1 + name.size();
    return after == text.size() || text[after] == '>' || text[after] == '/' ||
           std::isspace(static_cast<unsigned char>(text[after]));
}

// One past the '>' that closes the tag opening at `at`, quoted attribute values skipped.
size_t TagEnd(std::string_view text, size_t at) {
    char quote = 0;
    for (size_t i = at + 1; i < text.size(); ++i) {
        const char c = text[i];
        if (quote != 0) {
            if (c == quote) quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '>') {
            return i + 1;
        }
    }
    return text.size();
}

// Appends the character the reference at `at` ('&') stands for and gives its length; 0 for
// a reference it does not know, which then stays as written.
size_t AppendReference(std::string_view text, size_t at, std::string& out) {
    static constexpr struct {
        std::string_view name;
        char character;
    } kNamed[] = {{"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}, {"&nbsp;", ' '}};
    for (const auto& named : kNamed) {
        if (text.compare(at, named.name.size(), named.name) == 0) {
            out += named.character;
            return named.name.size();
        }
    }
    if (text.compare(at, 2, "&#") != 0) return 0;
    const bool hex = at + 2 < text.size() && (text[at + 2] == 'x' || text[at + 2] == 'X');
    uint32_t code = 0;
    size_t i = at + (hex ? 3 : 2);
    const size_t digits = i;
    for (; i < text.size() && i - digits < 8 && std::isxdigit(static_cast<unsigned char>(text[i])); ++i) {
        const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(text[i])));
        if (!hex && !std::isdigit(static_cast<unsigned char>(c))) break;
        code = code * (hex ? 16 : 10) + static_cast<uint32_t>(c <= '9' ? c - '0' : c - 'a' + 10);
    }
    if (i == digits || i >= text.size() || text[i] != ';' || code == 0 || code > 0x10FFFF ||
        (code >= 0xD800 && code <= 0xDFFF))
        return 0;
    AppendUtf8(out, code);
    return i + 1 - at;
}

// The text of `text[begin, end)`: markup dropped (each tag a word break), references
// resolved, gathered until there is enough to show.
std::string TextWithoutTags(std::string_view text, size_t begin, size_t end) {
    std::string out;
    for (size_t at = begin; at < end && out.size() < kGatheredBytes;) {
        const char c = text[at];
        if (c == '&') {
            const size_t length = AppendReference(text, at, out);
            if (length == 0) out += '&';
            at += length == 0 ? 1 : length;
        } else if (c != '<') {
            out += c;
            ++at;
        } else if (text.compare(at, 4, "<!--") == 0) {
            const size_t close = text.find("-->", at + 4);
            at = close == std::string_view::npos ? end : close + 3;
        } else if (OpensElement(text, at, "script") || OpensElement(text, at, "style")) {
            const std::string_view closing = OpensElement(text, at, "script") ? "</script" : "</style";
            const size_t close = FindNoCase(text, TagEnd(text, at), closing);
            at = close == std::string_view::npos ? end : TagEnd(text, close);
        } else {
            out += ' ';
            at = TagEnd(text, at);
        }
    }
    return out;
}

// What a person would read first of the body: its title, or else all its text.
std::string BodyText(std::string_view body) {
    const size_t title = FindNoCase(body, 0, "<title");
    if (title != std::string_view::npos && OpensElement(body, title, "title")) {
        const size_t begin = TagEnd(body, title);
        const size_t close = FindNoCase(body, begin, "</title");
        std::string text = ReasonText(
            TextWithoutTags(body, begin, close == std::string_view::npos ? body.size() : close), kShownCharacters);
        if (!text.empty()) return text;
    }
    return ReasonText(TextWithoutTags(body, 0, body.size()), kShownCharacters);
}

}  // namespace

std::string HttpErrorReason(long status, const std::string& reasonPhrase, const std::string& url,
                            const std::string& body) {
    std::string reason = "HTTP status " + std::to_string(status);
    const std::string phrase = ReasonText(reasonPhrase, kShownCharacters);
    if (!phrase.empty()) reason += " " + phrase;
    reason += " from " + ReasonText(url.substr(0, url.find('#')), 200);
    std::string text = BodyText(body);
    if (text.empty()) text = body.find_first_not_of(" \t\r\n") == std::string::npos ? "(empty body)" : "(no text)";
    return reason + ": " + text;
}

}  // namespace velt
