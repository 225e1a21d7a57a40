// Request text on its way into a Fault or the log: valid UTF-8, no control character, bounded.

#include "RequestText.h"

#include <gtest/gtest.h>

namespace velt::server {
namespace {

// Passes fixed strings to SafeText, Quoted and PercentEncodedPath and compares the results
// exactly. SafeText writes control characters as backslash escapes and puts U+FFFD for bytes that
// are not valid UTF-8, while PercentEncodedPath writes bytes as %XX. Text over the limit is cut
// and "...[cut]" is added on top of the limit.
TEST(RequestText, SafeTextKeepsCharactersAndEscapesTheRest) {
    struct Case {
        std::string text;
        std::string expected;
    };
    // Escapes name the code point, not the bytes: C2 85 is U+0085 and becomes \x85. The string
    // with a zero byte is given its length, as it would otherwise end there.
    const Case cases[] = {
        {"plain & <text>", "plain & <text>"},
        {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80"},
        {"a\tb\nc\rd", "a\\x09b\\x0Ac\\x0Dd"},
        {std::string("nul\0!", 5), "nul\\x00!"},
        {"\x1B[2J\x7F", "\\x1B[2J\\x7F"},
        {"C1 \xC2\x85 and separators \xE2\x80\xA8\xE2\x80\xA9", "C1 \\x85 and separators \\u2028\\u2029"},
        {"nonchar \xEF\xBF\xBE\xEF\xBF\xBF", "nonchar \\uFFFE\\uFFFF"},
        // Each byte that starts no valid character becomes one U+FFFD.
        {"\xFF\xFE", "\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"overlong \xC0\xAF", "overlong \xEF\xBF\xBD\xEF\xBF\xBD"},
        {"surrogate \xED\xA0\x80", "surrogate \xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"beyond \xF4\x90\x80\x80", "beyond \xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"truncated \xE2\x82", "truncated \xEF\xBF\xBD\xEF\xBF\xBD"},
    };
    for (const Case& c : cases) EXPECT_EQ(SafeText(c.text), c.expected) << c.text;
}

TEST(RequestText, LongTextIsCutAtACharacterAndMarked) {
    // The default limit is 200, and text of exactly that length gets no mark.
    EXPECT_EQ(SafeText(std::string(200, 'a')), std::string(200, 'a'));
    EXPECT_EQ(SafeText(std::string(9 * 1024 * 1024, 'a')), std::string(200, 'a') + "...[cut]");
    std::string euros;
    for (int i = 0; i < 300; ++i) euros += "\xE2\x82\xAC";
    // The limit counts characters: ten euro signs are 30 bytes, yet they fit a limit of 10.
    std::string first;
    for (int i = 0; i < 10; ++i) first += "\xE2\x82\xAC";
    EXPECT_EQ(SafeText(euros, 10), first + "...[cut]");
    EXPECT_EQ(Quoted("x\"y"), "\"x\"y\"");
}

TEST(RequestText, PathsAreLoggedPercentEncoded) {
    EXPECT_EQ(PercentEncodedPath("/velt/baseDL"), "/velt/baseDL");
    EXPECT_EQ(PercentEncodedPath("/velt/base\nDL x"), "/velt/base%0ADL%20x");
    // The "%41" is kept as an escape already made, while the lone "%" in the next case becomes
    // "%25".
    EXPECT_EQ(PercentEncodedPath("/caf\xC3\xA9?q=1&r=%41"), "/caf%C3%A9?q=1&r=%41");
    EXPECT_EQ(PercentEncodedPath("/100%"), "/100%25");
    EXPECT_EQ(PercentEncodedPath(std::string(5000, 'p'), 400), std::string(400, 'p') + "...[cut]");
}

}  // namespace
}  // namespace velt::server
