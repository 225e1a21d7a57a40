// Replies from a hostile or broken server: each gives a failed read or a reply that is not an
// envelope, never a crash, a hang, an unbounded allocation or a file read.
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include <gtest/gtest.h>
#include <libxml/globals.h>
#include <libxml/xmlerror.h>

#include <velt/FlatBinding.h>
#include "Envelopes.h"
#include "message/Reply.h"

namespace velt {
namespace {

using test::Envelope;

// Feeds hand-made reply texts to Reply::Parse and checks the outcome at two levels: whether the
// parse gives an envelope, and, where it does, whether reading a bad value, array or record gives
// null or zero with a failing ReadStatus. Record reads run through callbacks that call the same
// reader again through FlatReader's table, which is how reference cycles and fan-out are driven.
// Parse returns a reply object for refused text as well, so the tests query it without a null
// check. Several tests add a harmless counterpart that must still be accepted, so that a refusal
// can be put down to the one thing under test.
std::string Response(const std::string& results) {
    return Envelope("<m:r xmlns:m='http://soapinterop.org/'>" + results + "</m:r>");
}

// Passes the length along with the pointer, so a text with zero bytes inside, like the binary one
// below, is handed over whole.
std::unique_ptr<Reply> Parse(PROVIDERTYPE style, const std::string& text) {
    return Reply::Parse(style, text.data(), text.size());
}

TEST(HostileReply, DoctypeWithNestedEntitiesIsRefused) {
    std::string doctype = "<?xml version='1.0'?><!DOCTYPE SOAP-ENV:Envelope [<!ENTITY a 'aaaaaaaaaa'>";
    // Each entity from b to j refers ten times to the one before. Entity a is 10 characters, b is
    // 100, and j would expand to 10 to the power of 10 from a document of well under a kilobyte of
    // declarations.
    for (char level = 'b'; level <= 'j'; ++level) {
        std::string previous(1, static_cast<char>(level - 1));
        doctype += std::string("<!ENTITY ") + level + " '";
        for (int i = 0; i < 10; ++i) doctype += "&" + previous + ";";
        doctype += "'>";
    }
    doctype += "]>";
    auto reply = Parse(PROVIDER_OBJECT_LITERAL, doctype + Response("<s>&j;</s>"));
    EXPECT_FALSE(reply->IsEnvelope());
    EXPECT_NE(reply->CheckMessage("r", nullptr), 0);
    // A refused reply can still be read from: the value is null and the status reports the
    // failure.
    EXPECT_EQ(reply->Results().ReadString("s", nullptr), nullptr);
    EXPECT_NE(reply->Results().ReadStatus(), 0);
}

TEST(HostileReply, ExternalEntitiesAndDtdsAreNeverLoaded) {
    const std::string secret = "velt-secret-6f1c2e";
    char path[] = "/tmp/velt-external-XXXXXX";
    // mkstemp writes the unique name into path itself, so path is a writable array and the file
    // URL can only be built after this call.
    int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    // The whole text must be in the file, or the search for it below could find nothing even if
    // the file had been loaded.
    ASSERT_EQ(write(fd, secret.data(), secret.size()), static_cast<ssize_t>(secret.size()));
    close(fd);
    const std::string file = std::string("file://") + path;
    // The first three reach the file in different ways: a general entity used in the content, an
    // external DTD subset, and a parameter entity expanded inside the internal subset.
    const std::string replies[] = {
        "<!DOCTYPE SOAP-ENV:Envelope [<!ENTITY e SYSTEM '" + file + "'>]>" + Response("<s>&e;</s>"),
        "<!DOCTYPE SOAP-ENV:Envelope SYSTEM '" + file + "'>" + Response("<s>x</s>"),
        "<!DOCTYPE SOAP-ENV:Envelope [<!ENTITY % p SYSTEM '" + file + "'> %p;]>" + Response("<s>x</s>"),
        Response("<s>&e;</s>"),  // an entity no DTD declares
    };
    for (const std::string& text : replies) {
        for (PROVIDERTYPE style : {PROVIDER_OBJECT_LITERAL, PROVIDER_FLAT_ENCODED}) {
            auto reply = Parse(style, text);
            EXPECT_FALSE(reply->IsEnvelope()) << text;
            char* value = reply->Results().ReadString("s", nullptr);
            // Null is tested first because a std::string cannot be built from it.
            EXPECT_TRUE(value == nullptr || std::string(value).find(secret) == std::string::npos);
            std::free(value);
        }
    }
    std::remove(path);
}

TEST(HostileReply, DeepNestingIsRefusedWithoutExhaustingTheStack) {
    std::string deep;
    // As many end tags follow as start tags, so the text is well-formed and only its depth can get
    // it refused.
    for (int i = 0; i < 100000; ++i) deep += "<a>";
    for (int i = 0; i < 100000; ++i) deep += "</a>";
    auto reply = Parse(PROVIDER_FLAT_ENCODED, Response(deep));
    EXPECT_FALSE(reply->IsEnvelope());

    std::string allowed;  // well within the cap, so the refusal above is about depth alone
    for (int i = 0; i < 100; ++i) allowed += "<a>";
    for (int i = 0; i < 100; ++i) allowed += "</a>";
    EXPECT_EQ(Parse(PROVIDER_FLAT_ENCODED, Response(allowed))->CheckMessage("r", nullptr), 0);
}

// More attributes on one element than any reply needs are refused.
TEST(HostileReply, ElementWithTooManyAttributesIsRefused) {
    std::string attributes;
    // The names run from a0 to a99999 without a repeat, so the refusal cannot come from the rule
    // against duplicate attributes.
    for (int i = 0; i < 100000; ++i) attributes += " a" + std::to_string(i) + "='1'";
    EXPECT_FALSE(Parse(PROVIDER_OBJECT_LITERAL, Response("<v" + attributes + ">1</v>"))->IsEnvelope());

    // Equals signs in values, comments and CDATA are no attributes.
    std::string equals(300, '=');
    // The comment holds a lone apostrophe and the attribute value holds a closing angle bracket. A
    // count of attributes that ignored where quotes, comments, CDATA and processing instructions
    // begin and end would lose its place here and count the 1200 equals signs.
    auto reply =
        Parse(PROVIDER_OBJECT_LITERAL, Response("<!-- " + equals + " ' --><v note='" + equals + ">'>1</v><s><![CDATA[" +
                                                equals + "]]></s><?pi " + equals + "?>"));
    ASSERT_TRUE(reply->IsEnvelope());
    EXPECT_EQ(reply->Results().ReadInt("v", nullptr), 1);
    char* text = reply->Results().ReadString("s", nullptr);
    EXPECT_EQ(std::string(text ? text : ""), equals);
    std::free(text);
}

// More namespace declarations in scope than any reply needs are refused.
TEST(HostileReply, TooManyNamespaceDeclarationsInScopeAreRefused) {
    std::string nested, close;
    // Two declarations on each of 200 nested elements put 400 in scope at the innermost one.
    // Nothing is closed before that point, unlike the siblings below, whose declarations end with
    // their own element.
    for (int i = 0; i < 200; ++i) {
        nested += "<a xmlns:p" + std::to_string(i) + "='urn:" + std::to_string(i) + "' xmlns:q" + std::to_string(i) +
                  "='urn:q'>";
        close += "</a>";
    }
    EXPECT_FALSE(Parse(PROVIDER_FLAT_ENCODED, Response(nested + close))->IsEnvelope());

    std::string siblings;  // declared again on every record, as some toolkits do: few in scope
    for (int i = 0; i < 1000; ++i) siblings += "<item xmlns:ns2='http://soapinterop.org/xsd' xsi:type='ns2:T'/>";
    EXPECT_TRUE(Parse(PROVIDER_FLAT_ENCODED, Response(siblings))->IsEnvelope());
}

TEST(HostileReply, DeclaredArraySizeIsNeverTrusted) {
    auto reply = Parse(PROVIDER_FLAT_ENCODED,
                       Response("<return xsi:type='SOAP-ENC:Array' SOAP-ENC:arrayType='xsd:int[1000000000000]'>"
                                "<item>7</item></return>"));
    // The count comes from the one item present. Room for the declared 1,000,000,000,000 ints of 4
    // bytes would take 4 terabytes.
    Velt_Array array = reply->Results().ReadBasicArray(SCHEMA_INT, nullptr, nullptr);
    ASSERT_EQ(array.count, 1);
    EXPECT_EQ(static_cast<int32_t*>(array.elements)[0], 7);
    std::free(array.elements);
}

// Gives 64 zeroed bytes, of which the callbacks below write only the first. It pairs with the free
// in FreeRecord.
void* NewRecord(void*, bool, int32_t) { return std::calloc(1, 64); }
void FreeRecord(void* record, bool, int32_t) { std::free(record); }
// Follows varStruct for as long as the reply nests it.
int32_t ReadNested(void* record, void* reader) {
    FlatReader* r = static_cast<FlatReader*>(reader);
    std::free(r->table->ReadString(r->instance, "varString", nullptr));
    void* nested =
        r->table->ReadObject(r->instance, reinterpret_cast<void*>(&ReadNested), reinterpret_cast<void*>(&NewRecord),
                             reinterpret_cast<void*>(&FreeRecord), "varStruct", nullptr);
    // A record handed back belongs to the callback that asked for it, which has no further use for
    // it. Null means the nested read failed or there was nothing to read.
    if (nested) FreeRecord(nested, false, 0);
    static_cast<char*>(record)[0] = 1;
    // Reports success even when a nested read failed. The null record the cycle test expects must
    // therefore come from the reader's own knowledge of the failure, not from this return value.
    return 0;
}

TEST(HostileReply, ReferenceCyclesAndMissingIdsAreReadErrors) {
    // In order: a cycle through two ids, an id that refers to itself, an id that no element has,
    // and an href without the leading hash sign.
    const std::string cases[] = {
        Envelope("<m:r xmlns:m='http://soapinterop.org/'><v href='#a'/></m:r>"
                 "<x id='a' href='#b'/><x id='b' href='#a'/>"),
        Envelope("<m:r xmlns:m='http://soapinterop.org/'><v href='#self'/></m:r><x id='self' href='#self'/>"),
        Envelope("<m:r xmlns:m='http://soapinterop.org/'><v href='#nowhere'/></m:r>"),
        Envelope("<m:r xmlns:m='http://soapinterop.org/'><v href='not-a-fragment'/></m:r>"),
    };
    for (const std::string& text : cases) {
        auto reply = Parse(PROVIDER_FLAT_ENCODED, text);
        // The message itself is accepted, since a bad reference does not make the XML malformed.
        // The error appears only when a read follows the href.
        ASSERT_EQ(reply->CheckMessage("r", nullptr), 0) << text;
        EXPECT_EQ(reply->Results().ReadInt(nullptr, nullptr), 0);
        EXPECT_NE(reply->Results().ReadStatus(), 0) << text;
    }

    // A record that holds a reference to itself: read once, then refused, not followed forever.
    auto reply =
        Parse(PROVIDER_FLAT_ENCODED, Envelope("<m:r xmlns:m='http://soapinterop.org/'><return href='#s'/></m:r>"
                                              "<s id='s'><varString>x</varString><varStruct href='#s'/></s>"));
    void* record =
        reply->Results().ReadObject(reinterpret_cast<void*>(&ReadNested), reinterpret_cast<void*>(&NewRecord),
                                    reinterpret_cast<void*>(&FreeRecord), nullptr, nullptr);
    EXPECT_EQ(record, nullptr);
    EXPECT_NE(reply->Results().ReadStatus(), 0);
}

// Reads two nested records per level and goes on to b even when a has failed. Nothing here limits
// the work, so the test ends in reasonable time only if the reader itself stops following
// references.
int32_t ReadPair(void* record, void* reader) {
    FlatReader* r = static_cast<FlatReader*>(reader);
    for (const char* member : {"a", "b"}) {
        void* nested =
            r->table->ReadObject(r->instance, reinterpret_cast<void*>(&ReadPair), reinterpret_cast<void*>(&NewRecord),
                                 reinterpret_cast<void*>(&FreeRecord), member, nullptr);
        if (nested) FreeRecord(nested, false, 0);
    }
    static_cast<char*>(record)[0] = 1;
    return r->table->ReadStatus(r->instance);
}

TEST(HostileReply, SharedReferencesFanningOutAreCutOff) {
    // Every level refers twice to the next: 2^40 record reads if each reference were followed.
    std::string levels;
    // No id leads back to itself, so a check for cycles alone would let this through. Level 0 is
    // read once, level 1 twice, level 2 four times, and so on; the empty l40 added afterwards
    // makes the last references resolve.
    for (int level = 0; level < 40; ++level) {
        std::string next = "#l" + std::to_string(level + 1);
        levels += "<x id='l" + std::to_string(level) + "'><a href='" + next + "'/><b href='" + next + "'/></x>";
    }
    levels += "<x id='l40'/>";
    auto reply = Parse(PROVIDER_FLAT_ENCODED,
                       Envelope("<m:r xmlns:m='http://soapinterop.org/'><return href='#l0'/></m:r>" + levels));
    ASSERT_EQ(reply->CheckMessage("r", nullptr), 0);
    void* record = reply->Results().ReadObject(reinterpret_cast<void*>(&ReadPair), reinterpret_cast<void*>(&NewRecord),
                                               reinterpret_cast<void*>(&FreeRecord), nullptr, nullptr);
    EXPECT_EQ(record, nullptr);
    EXPECT_NE(reply->Results().ReadStatus(), 0);
}

TEST(HostileReply, MalformedValuesReadAsZeroAndFailTheReply) {
    struct Case {
        XSDTYPETag type;
        const char* text;
    };
    // Each text breaks one rule: an asterisk is outside the base64 alphabet, ABC has an odd number
    // of hex digits, G is no hex digit, and 2147483648 is one more than an int32_t can hold. The
    // date has the form of a dateTime, but month 13 does not exist.
    for (const Case& c : {Case{SCHEMA_BASE64BINARY, "SGV*bG8="}, Case{SCHEMA_HEXBINARY, "ABC"},
                          Case{SCHEMA_HEXBINARY, "GG"}, Case{SCHEMA_INT, "2147483648"}, Case{SCHEMA_FLOAT, "abc"},
                          Case{SCHEMA_DATETIME, "2026-13-45T99:99:99Z"}, Case{SCHEMA_BOOLEAN, "maybe"}}) {
        auto reply = Parse(PROVIDER_OBJECT_LITERAL, Response(std::string("<v>") + c.text + "</v><ok>1</ok>"));
        ASSERT_EQ(reply->CheckMessage("r", nullptr), 0);
        MessageReader& results = reply->Results();
        switch (c.type) {
            case SCHEMA_BASE64BINARY: {
                xsd__base64Binary value = results.ReadBase64Binary("v", nullptr);
                EXPECT_EQ(value.data, nullptr);
                EXPECT_EQ(value.size, 0);
                break;
            }
            case SCHEMA_HEXBINARY:
                EXPECT_EQ(results.ReadHexBinary("v", nullptr).data, nullptr);
                break;
            case SCHEMA_INT:
                EXPECT_EQ(results.ReadInt("v", nullptr), 0);
                break;
            case SCHEMA_FLOAT:
                EXPECT_EQ(results.ReadFloat("v", nullptr), 0.0f);
                break;
            case SCHEMA_DATETIME:
                EXPECT_EQ(results.ReadDateTime("v", nullptr).tm_year, 0);
                break;
            // Stands for SCHEMA_BOOLEAN, the one type in the list without a case of its own.
            default:
                EXPECT_EQ(results.ReadBoolean("v", nullptr), 0);
                break;
        }
        EXPECT_NE(results.ReadStatus(), 0) << c.text;
        // A bad value does not stop later reads: ok still gives 1, while the status keeps the
        // earlier failure.
        EXPECT_EQ(results.ReadInt("ok", nullptr), 1);
        EXPECT_NE(results.ReadStatus(), 0) << "sticky after a good read: " << c.text;
    }
}

TEST(HostileReply, InvalidUtf8IsNotAnEnvelope) {
    // The bytes FF and FE occur nowhere in UTF-8, and C3 must be followed by a continuation byte,
    // which an opening parenthesis is not.
    auto reply = Parse(PROVIDER_OBJECT_LITERAL, Response("<s>\xff\xfe\xc3(</s>"));
    EXPECT_FALSE(reply->IsEnvelope());
    EXPECT_EQ(reply->Results().ReadString("s", nullptr), nullptr);
}

// Only the declaration changes; the bytes are not converted. Declaring UTF-16 therefore mislabels
// a text of single-byte characters.
std::string InDeclaredEncoding(const char* encoding, const std::string& results) {
    return std::string("<?xml version='1.0' encoding='") + encoding + "'?>" + Response(results);
}

// Whatever the parser cannot decode, a library prints nothing.
TEST(HostileReply, ParserComplaintsAreNeverPrinted) {
    const std::string replies[] = {
        InDeclaredEncoding("Shift_JIS", "<s>\x85\x85\x85\x85</s>"),
        InDeclaredEncoding("Shift_JIS", "<s>" + std::string(300000, 'x') + "</s><t>\x85\x85</t>"),  // a later chunk
        InDeclaredEncoding("x-velt-unknown", "<s>x</s>"),
        InDeclaredEncoding("UTF-16", "<s>x</s>"),
        Response("<s>\xff\xfe</s>"),
        Response("<s>x</t>"),
    };
    for (const std::string& text : replies) {
        for (PROVIDERTYPE style : {PROVIDER_OBJECT_LITERAL, PROVIDER_FLAT_ENCODED}) {
            testing::internal::CaptureStdout();
            testing::internal::CaptureStderr();
            auto reply = Parse(style, text);
            // Fetching the output also ends the capture. Both streams are fetched before the
            // expectations, so that a failure message is printed and not swallowed.
            std::string out = testing::internal::GetCapturedStdout();
            std::string err = testing::internal::GetCapturedStderr();
            EXPECT_EQ(out, "") << text.substr(0, 120);
            EXPECT_EQ(err, "") << text.substr(0, 120);
            EXPECT_FALSE(reply->IsEnvelope()) << text.substr(0, 120);
            EXPECT_NE(reply->CheckMessage("r", nullptr), 0);
        }
    }
}

// Each thread's parse routes its own thread's error functions, so none prints meanwhile.
TEST(HostileReply, ConcurrentParsesPrintNothing) {
    const std::string undecodable = InDeclaredEncoding("Shift_JIS", "<s>\x85\x85\x85\x85</s>");
    // The threads only count, and the expectation on the total of 200 parses is made once they
    // have joined.
    std::atomic<int> envelopes{0};
    testing::internal::CaptureStderr();
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 50; ++i)
                if (Parse(PROVIDER_OBJECT_LITERAL, undecodable)->IsEnvelope()) ++envelopes;
        });
    // Capturing redirects stderr for the whole process, so it starts before the first thread and
    // may end only after the last one.
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(envelopes.load(), 0);
}

int g_callerErrors = 0;
void CountCallerError(void*, xmlErrorPtr) { ++g_callerErrors; }

// A caller's own libxml2 error handler never hears of the reply's errors.
TEST(HostileReply, CallersErrorHandlerIsUntouched) {
    // Only the address matters: it is a context value that no other code would pass, so the check
    // below can recognise it.
    int callerContext = 0;
    xmlSetStructuredErrorFunc(&callerContext, &CountCallerError);
    g_callerErrors = 0;
    EXPECT_FALSE(Parse(PROVIDER_OBJECT_LITERAL, InDeclaredEncoding("Shift_JIS", "<s>\x85\x85</s>"))->IsEnvelope());
    EXPECT_EQ(g_callerErrors, 0) << "the reply's errors reached the caller's handler";
    EXPECT_EQ(xmlStructuredError, &CountCallerError);
    EXPECT_EQ(xmlStructuredErrorContext, &callerContext);
    // The context is a local about to go out of scope, so the handler must be removed before the
    // test returns. The checks above are EXPECT and not ASSERT, which means this line is reached
    // even when they fail.
    xmlSetStructuredErrorFunc(nullptr, nullptr);
}

TEST(HostileReply, TenMillionCharacterStringIsReadWhole) {
    std::string big(10000000, 'x');
    auto reply = Parse(PROVIDER_OBJECT_LITERAL, Response("<s>" + big + "</s>"));
    ASSERT_EQ(reply->CheckMessage("r", nullptr), 0);
    char* value = reply->Results().ReadString("s", nullptr);
    ASSERT_NE(value, nullptr);
    // strlen counts up to the terminator, so an equal length rules out a cut string as well as a
    // missing end.
    EXPECT_EQ(std::strlen(value), big.size());
    std::free(value);
}

TEST(HostileReply, TruncatedAndGarbageBodies) {
    std::string whole = Response("<s>text</s>");
    // The last cut drops a single character, the closing bracket of the envelope's end tag, and
    // even that is not an envelope.
    for (size_t cut : {size_t{1}, whole.size() / 2, whole.size() - 1}) {
        auto reply = Parse(PROVIDER_OBJECT_LITERAL, whole.substr(0, cut));
        EXPECT_FALSE(reply->IsEnvelope()) << cut;
    }
    std::string binary(4096, '\0');
    // 131 is odd, so the low byte runs through all 256 values before it repeats, zero included.
    // The first bytes are 7, 138 and 13.
    for (size_t i = 0; i < binary.size(); ++i) binary[i] = static_cast<char>(i * 131 + 7);
    EXPECT_FALSE(Parse(PROVIDER_FLAT_ENCODED, binary)->IsEnvelope());
    EXPECT_FALSE(Reply::Parse(PROVIDER_FLAT_ENCODED, nullptr, 0)->IsEnvelope());
}

}  // namespace
}  // namespace velt
