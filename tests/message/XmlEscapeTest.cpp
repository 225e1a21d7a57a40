// The escape looks at sixteen bytes at once and at single bytes only where some may need
// it: a character that needs an escape, a check or neither comes out right wherever it falls
// in a text, before, inside or after such a block, in element content and in an attribute.
#include <string>

#include <gtest/gtest.h>

#include "XmlText.h"

namespace velt {
namespace {

struct Placed {
    const char* character;
    const char* content;    // what element content holds for it
    const char* attribute;  // what a double-quoted attribute value holds for it
};

TEST(XmlEscape, EscapesACharacterWhereverItFallsInAText) {
    const Placed cases[] = {
        {"&", "&amp;", "&amp;"},   {"<", "&lt;", "&lt;"},   {">", "&gt;", "&gt;"},
        {"\r", "&#13;", "&#13;"},  {"\"", "\"", "&quot;"},  {"\t", "\t", "&#9;"},
        {"\n", "\n", "&#10;"},     {"'", "'", "'"},         {"\xC3\xA9", "\xC3\xA9", "\xC3\xA9"},
        {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
    };
    for (const Placed& placed : cases) {
        for (size_t length : {0, 1, 15, 16, 17, 33, 47}) {
            for (size_t at = 0; at <= length; ++at) {
                const std::string before(at, 'A'), after(length - at, '+');
                for (bool attribute : {false, true}) {
                    std::string out = "kept";
                    ASSERT_TRUE(AppendXmlEscaped(out, before + placed.character + after, attribute));
                    EXPECT_EQ(out, "kept" + before + (attribute ? placed.attribute : placed.content) + after)
                        << "'" << placed.character << "' at " << at << " of " << length << (attribute ? ", attribute" : "");
                }
            }
        }
    }
}

TEST(XmlEscape, AnUnfitByteIsRefusedReplacedOrKeptWhereverItFalls) {
    for (const char* unfit : {"\x01", "\xFF", "\xC3", "\xED\xA0\x80"}) {
        for (size_t at : {0, 7, 15, 16, 31, 40}) {
            const std::string before(at, 'x'), after(20, 'y');
            const std::string text = before + unfit + after;
            std::string out = "kept";
            EXPECT_FALSE(AppendXmlEscaped(out, text, false)) << at;
            EXPECT_EQ(out, "kept");
            out.clear();
            EXPECT_TRUE(AppendXmlEscaped(out, text, false, UnfitBytes::Keep));
            EXPECT_EQ(out, text);
            out.clear();
            EXPECT_TRUE(AppendXmlEscaped(out, text, true, UnfitBytes::Replace));
            EXPECT_EQ(out.find_first_not_of("xy?"), std::string::npos) << at << ": " << testing::PrintToString(out);
            EXPECT_EQ(out.substr(0, at), before);
            EXPECT_EQ(out.substr(out.size() - after.size()), after);
        }
    }
}

}  // namespace
}  // namespace velt
