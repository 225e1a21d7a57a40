// Bounds on what one reply may cost: the parser's caps hold on the decoded document in every
// encoding, the parse stops at its deadline, a refused parse says why and where, and what
// the reader hands back for one reply stays within a small multiple of the reply's size.
#include <chrono>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include <velt/FlatBinding.h>
#include "Utf16.h"
#include "message/Reply.h"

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

std::string InUtf16(const std::string& document) {
    return test::Utf16("<?xml version='1.0' encoding='UTF-16'?>" + document);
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

// The parser reads a start tag whole before reporting it: one of 64 MiB would be read whole
// before its attributes could be counted. Text and CDATA come in pieces, however long.
TEST(ReplyBounds, OverlongMarkupIsRefusedWhileLongTextIsRead) {
    const std::string big(20 << 20, 'x');
    for (const std::string& markup : {"<v a='" + big + "'>1</v>", "<!--" + big + "-->", "<?pi " + big + "?>"}) {
        auto reply = Parse(PROVIDER_OBJECT_LITERAL, Response(markup));
        EXPECT_FALSE(reply->IsEnvelope()) << markup.substr(0, 8);
        EXPECT_NE(reply->ParseError().find("longer than"), std::string::npos) << reply->ParseError();
    }
    for (const std::string& text : {big, "<![CDATA[" + big + "]]>"}) {
        auto reply = Parse(PROVIDER_OBJECT_LITERAL, Response("<s>" + text + "</s>"));
        char* value = reply->Results().ReadString("s", nullptr);
        EXPECT_EQ(std::string(value ? value : ""), big) << reply->ParseError();
        std::free(value);
    }
}

// Every distinct name costs the parser and the tree a table entry; replies use a few dozen.
TEST(ReplyBounds, TooManyDistinctNamesAreRefused) {
    std::string elements, types;
    for (int i = 0; i < 70000; ++i) {
        elements += "<n" + std::to_string(i) + "/>";
        types += "<v xsi:type='m:t" + std::to_string(i) + "'/>";
    }
    for (const std::string& results : {elements, types}) {
        auto reply = Parse(PROVIDER_FLAT_ENCODED, Response(results));
        EXPECT_FALSE(reply->IsEnvelope());
        EXPECT_NE(reply->ParseError().find("too many distinct names"), std::string::npos) << reply->ParseError();
    }
    EXPECT_TRUE(Parse(PROVIDER_FLAT_ENCODED, Response(elements.substr(0, elements.find("<n5000/>"))))->IsEnvelope());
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

// Every kind of event counts towards the clock: a reply of elements alone, without a byte
// of text, stops at the deadline as one of text does. Each is parsed in one piece, so that
// only the events can look at the clock.
TEST(ReplyBounds, ParseStopsAtItsDeadline) {
    const struct Case {
        const char* name;
        std::string item;
    } cases[] = {
        {"text", "<i>x</i>"},
        {"elements only", "<i/>"},
        {"nested elements only", "<i><j/></i>"},
    };
    for (const Case& c : cases) {
        std::string items;
        for (int i = 0; i < 100000; ++i) items += c.item;
        const std::string text = Response(items);
        auto late = Reply::Parse(PROVIDER_OBJECT_LITERAL, text.data(), text.size(),
                                 std::chrono::steady_clock::now() - std::chrono::seconds(1));
        EXPECT_FALSE(late->IsEnvelope()) << c.name;
        EXPECT_EQ(late->ParseError().rfind("the time allowed ran out", 0), 0u) << c.name << ": " << late->ParseError();

        auto inTime = Reply::Parse(PROVIDER_OBJECT_LITERAL, text.data(), text.size(),
                                   std::chrono::steady_clock::now() + std::chrono::minutes(10));
        EXPECT_TRUE(inTime->IsEnvelope()) << c.name << ": " << inTime->ParseError();
    }
}

// One value shared by many references: each read hands back its own copy.
std::string SharedString(size_t bytes, int references, const std::string& item = "item") {
    std::string refs;
    for (int i = 0; i < references; ++i) refs += "<" + item + " href='#s'/>";
    return Envelope("<m:r xmlns:m='http://soapinterop.org/'><return xsi:type='SOAP-ENC:Array'>" + refs +
                    "</return></m:r><s id='s'>" + std::string(bytes, 'x') + "</s>");
}

void FreeStrings(Velt_Array array) {
    for (int32_t i = 0; i < array.count; ++i) std::free(static_cast<char**>(array.elements)[i]);
    std::free(array.elements);
}

TEST(ReplyBounds, SharedReferencesCannotMultiplyWhatIsHandedBack) {
    // 1 MiB shared 100 times would hand back 100 MiB.
    auto reply = Parse(PROVIDER_FLAT_ENCODED, SharedString(1 << 20, 100));
    ASSERT_EQ(reply->CheckMessage("r", nullptr), 0);
    Velt_Array array = reply->Results().ReadBasicArray(SCHEMA_STRING, nullptr, nullptr);
    EXPECT_EQ(array.elements, nullptr);
    EXPECT_EQ(array.count, 0);
    EXPECT_NE(reply->Results().ReadStatus(), 0);
    FreeStrings(array);

    // Read one by one, the copies stop once the budget is spent; later reads fail too.
    std::string refs;
    for (int i = 0; i < 100; ++i) refs += "<v href='#s'/>";
    auto singles = Parse(PROVIDER_FLAT_ENCODED, Envelope("<m:r xmlns:m='http://soapinterop.org/'>" + refs +
                                                         "</m:r><s id='s'>" + std::string(1 << 20, 'x') + "</s>"));
    int copies = 0;
    for (int i = 0; i < 100; ++i) {
        char* value = singles->Results().ReadString(nullptr, nullptr);
        if (value) ++copies;
        std::free(value);
    }
    EXPECT_GT(copies, 0);
    EXPECT_LE(copies, 5) << "about 4x the reply plus a constant";
    EXPECT_NE(singles->Results().ReadStatus(), 0);

    // Sharing within the budget reads whole: a short value, many references.
    auto modest = Parse(PROVIDER_FLAT_ENCODED, SharedString(16, 1000));
    Velt_Array whole = modest->Results().ReadBasicArray(SCHEMA_STRING, nullptr, nullptr);
    EXPECT_EQ(whole.count, 1000);
    EXPECT_EQ(modest->Results().ReadStatus(), 0);
    FreeStrings(whole);
}

struct Record {
    char* text;
};
void* NewRecords(void*, bool array, int32_t count) { return std::calloc(array ? count : 1, sizeof(Record)); }
void FreeRecords(void* block, bool array, int32_t count) {
    Record* records = static_cast<Record*>(block);
    for (int32_t i = 0; i < (array ? count : 1); ++i) std::free(records[i].text);
    std::free(block);
}
int32_t SizeofRecord() { return sizeof(Record); }
int32_t ReadRecord(void* record, void* reader) {
    FlatReader* r = static_cast<FlatReader*>(reader);
    static_cast<Record*>(record)->text = r->table->ReadString(r->instance, "text", nullptr);
    return r->table->ReadStatus(r->instance);
}

TEST(ReplyBounds, RecordsReachedThroughSharedReferencesShareTheBudget) {
    std::string refs;
    for (int i = 0; i < 100; ++i) refs += "<item href='#s'/>";
    const std::string text = Envelope("<m:r xmlns:m='http://soapinterop.org/'><return>" + refs +
                                      "</return></m:r><s id='s'><text>" + std::string(1 << 20, 'x') + "</text></s>");
    auto reply = Parse(PROVIDER_FLAT_ENCODED, text);
    Velt_Array array = reply->Results().ReadCmplxArray(
        reinterpret_cast<void*>(&ReadRecord), reinterpret_cast<void*>(&NewRecords),
        reinterpret_cast<void*>(&FreeRecords), reinterpret_cast<void*>(&SizeofRecord), nullptr, nullptr);
    EXPECT_EQ(array.elements, nullptr);
    EXPECT_EQ(array.count, 0);
    EXPECT_NE(reply->Results().ReadStatus(), 0);
}

// A shared record with many members, each read of it looking for a member it lacks: the
// lookups, not the values, are what would add up.
TEST(ReplyBounds, LookupsThroughSharedRecordsAreBounded) {
    std::string refs, members;
    for (int i = 0; i < 20000; ++i) refs += "<item href='#s'/>";
    for (int i = 0; i < 20000; ++i) members += "<m/>";
    const std::string text = Envelope("<m:r xmlns:m='http://soapinterop.org/'><return>" + refs +
                                      "</return></m:r><s id='s'>" + members + "</s>");
    auto reply = Parse(PROVIDER_FLAT_ENCODED, text);
    auto start = std::chrono::steady_clock::now();
    Velt_Array array = reply->Results().ReadCmplxArray(
        reinterpret_cast<void*>(&ReadRecord), reinterpret_cast<void*>(&NewRecords),
        reinterpret_cast<void*>(&FreeRecords), reinterpret_cast<void*>(&SizeofRecord), nullptr, nullptr);
    EXPECT_EQ(array.elements, nullptr);
    EXPECT_NE(reply->Results().ReadStatus(), 0);
    // A safety limit only: unbounded, the lookups take minutes.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
}

}  // namespace
}  // namespace velt
