// Bounds on what one reply may cost: the parser's caps hold on the decoded document in every
// encoding, the parse stops at its deadline, and a refused parse says why and where.
#include <chrono>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "FlatBinding.h"
#include "Reply.h"

namespace velt {
namespace {

std::string Envelope(const std::string& body) {
    return "<SOAP-ENV:Envelope xmlns:SOAP-ENV='http://schemas.xmlsoap.org/soap/envelope/'"
           " xmlns:SOAP-ENC='http://schemas.xmlsoap.org/soap/encoding/'"
           " xmlns:xsi='http://www.w3.org/2001/XMLSchema-instance'><SOAP-ENV:Body>" +
           body + "</SOAP-ENV:Body></SOAP-ENV:Envelope>";
}

std::string Response(const std::string& results) {
    return Envelope("<m:r xmlns:m='http://soapinterop.org/'>" + results + "</m:r>");
}

std::unique_ptr<Reply> Parse(PROVIDERTYPE style, const std::string& text) {
    return Reply::Parse(style, text.data(), text.size());
}

// UTF-16LE with a byte order mark, of UTF-8 text holding BMP characters only.
std::string Utf16(const std::string& utf8) {
    std::string out = "\xff\xfe";
    for (size_t i = 0; i < utf8.size();) {
        unsigned c = static_cast<unsigned char>(utf8[i]), code = c;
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

std::string InUtf16(const std::string& document) {
    return Utf16("<?xml version='1.0' encoding='UTF-16'?>" + document);
}

// U+2700 is the bytes 00 27 in UTF-16LE: a quote to anything that counts raw bytes, which
// then takes what follows for an attribute value.
const std::string kByteQuote = "\u2700";

TEST(ReplyBounds, AttributeAndNamespaceCapsHoldInUtf16) {
    std::string attributes, declarations, nested, close;
    for (int i = 0; i < 300; ++i) {
        attributes += " a" + std::to_string(i) + "='1'";
        declarations += " xmlns:p" + std::to_string(i) + "='urn:" + std::to_string(i) + "'";
        nested += "<a xmlns:q" + std::to_string(i) + "='urn:q'>";
        close += "</a>";
    }
    const std::string refused[] = {
        Response("<v z='" + kByteQuote + "'" + attributes + ">1</v>"),
        Response("<v z='" + kByteQuote + "'" + declarations + ">1</v>"),
        Response("<v z='" + kByteQuote + "'>" + nested + close + "</v>"),
    };
    for (const std::string& text : refused) {
        auto reply = Parse(PROVIDER_FLAT_ENCODED, InUtf16(text));
        EXPECT_FALSE(reply->IsEnvelope()) << text.substr(0, 200);
        EXPECT_NE(reply->ParseError().find("too many"), std::string::npos) << reply->ParseError();
    }

    // The same shapes under the caps are read, and read right.
    auto reply = Parse(PROVIDER_OBJECT_LITERAL,
                       InUtf16(Response("<v z='" + kByteQuote + "' a='x'>7</v><s>" + kByteQuote + "</s>")));
    ASSERT_EQ(reply->CheckMessage("r", nullptr), 0) << reply->ParseError();
    EXPECT_EQ(reply->Results().ReadInt("v", nullptr), 7);
    char* text = reply->Results().ReadString("s", nullptr);
    EXPECT_EQ(std::string(text ? text : ""), kByteQuote);
    std::free(text);
    EXPECT_EQ(reply->Results().ReadStatus(), 0);
}

TEST(ReplyBounds, ParseErrorGivesTheReasonAndThePlace) {
    struct Case {
        std::string text;
        std::string reason;
    };
    const Case cases[] = {
        {"<a>\n<b></a>", "mismatched tag at line 2, column "},
        {"<!DOCTYPE a [<!ENTITY e 'x'>]><a>&e;</a>", "DOCTYPE"},
        {"<a>&e;</a>", "undefined entity at line 1, column 4"},
        {"", "empty"},
    };
    for (const Case& c : cases) {
        auto reply = Parse(PROVIDER_OBJECT_LITERAL, c.text);
        EXPECT_FALSE(reply->IsEnvelope());
        EXPECT_NE(reply->ParseError().find(c.reason), std::string::npos) << c.text << ": " << reply->ParseError();
    }
    auto reply = Parse(PROVIDER_OBJECT_LITERAL, Response("<s>x</s>"));
    EXPECT_TRUE(reply->IsEnvelope());
    EXPECT_EQ(reply->ParseError(), "");
}

TEST(ReplyBounds, ParseStopsAtItsDeadline) {
    std::string items;
    for (int i = 0; i < 100000; ++i) items += "<i>x</i>";
    const std::string text = Response(items);
    auto late = Reply::Parse(PROVIDER_OBJECT_LITERAL, text.data(), text.size(),
                             std::chrono::steady_clock::now() - std::chrono::seconds(1));
    EXPECT_FALSE(late->IsEnvelope());
    EXPECT_NE(late->ParseError().find("time"), std::string::npos) << late->ParseError();

    auto inTime = Reply::Parse(PROVIDER_OBJECT_LITERAL, text.data(), text.size(),
                               std::chrono::steady_clock::now() + std::chrono::minutes(10));
    EXPECT_TRUE(inTime->IsEnvelope()) << inTime->ParseError();
}

}  // namespace
}  // namespace velt
