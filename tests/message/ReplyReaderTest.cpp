// Reading replies of both styles: the envelope check, finding results and members, arrays,
// records through their callbacks, references, and who owns what comes back.
#include <cstdlib>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include <velt/FlatBinding.h>
#include "Envelopes.h"
#include "message/Reply.h"

namespace velt {
namespace {

const char* const kOps = "http://soapinterop.org/";
// The literal test data leaves varStruct unqualified, so asking for it in this namespace still
// finds it: an element without a namespace matches whichever one is asked for.
const char* const kTypes = "http://soapinterop.org/xsd";

// Callers begin bodyAttributes with a space, since it is meant to follow the Body tag's name
// directly.
std::string Envelope(const std::string& body, const std::string& bodyAttributes = "") {
    test::EnvelopeParts parts = test::WithProlog("<?xml version='1.0' encoding='UTF-8'?>");
    parts.bodyAttributes = bodyAttributes;
    return test::Envelope(body, parts);
}

// The wrapper's name counts just for tests that call CheckMessage; the others go straight to
// Results(), and the default name serves them.
std::string Response(const std::string& results, const char* name = "echoResponse") {
    return Envelope(test::Wrapped(name, results));
}

// Many callers pass a temporary string that is gone once the statement ends, while the Reply is
// read for the rest of the test. A Reply that kept pointers into `text` would read freed memory
// there.
std::unique_ptr<Reply> Parse(PROVIDERTYPE style, const std::string& text) {
    return Reply::Parse(style, text.data(), text.size());
}

// The three answers are checked separately because they differ. A fault is still an envelope but
// no acceptable message, and so is a Body with no child or with two; a missing or doubled Body, by
// contrast, means there is no envelope at all.
TEST(CheckMessage, AcceptsOnlyTheExpectedWrapperOfASoap11Envelope) {
    struct Case {
        const char* what;
        std::string reply;
        const char* name;
        const char* ns;
        bool envelope, fault, ok;
    };
    const Case cases[] = {
        {"expected wrapper", Response(""), "echoResponse", kOps, true, false, true},
        {"any namespace when none asked", Response(""), "echoResponse", nullptr, true, false, true},
        {"empty namespace matches any", Response(""), "echoResponse", "", true, false, true},
        {"wrong wrapper name", Response(""), "echoStringResponse", kOps, true, false, false},
        {"wrong wrapper namespace", Response(""), "echoResponse", "http://example.org/other", true, false, false},
        {"fault",
         Envelope("<SOAP-ENV:Fault><faultcode>SOAP-ENV:Server</faultcode><faultstring>no</faultstring>"
                  "</SOAP-ENV:Fault>"),
         "echoResponse", kOps, true, true, false},
        {"SOAP 1.2 envelope",
         "<env:Envelope xmlns:env='http://www.w3.org/2003/05/soap-envelope'><env:Body>"
         "<m:echoResponse xmlns:m='http://soapinterop.org/'/></env:Body></env:Envelope>",
         "echoResponse", kOps, false, false, false},
        {"no Body", "<e:Envelope xmlns:e='http://schemas.xmlsoap.org/soap/envelope/'><e:Header/></e:Envelope>",
         "echoResponse", kOps, false, false, false},
        {"two Bodies",
         "<e:Envelope xmlns:e='http://schemas.xmlsoap.org/soap/envelope/'><e:Body/><e:Body/></e:Envelope>",
         "echoResponse", kOps, false, false, false},
        {"two Body children",
         Envelope(
             "<m:echoResponse xmlns:m='http://soapinterop.org/'/><m:echoResponse xmlns:m='http://soapinterop.org/'/>"),
         "echoResponse", kOps, true, false, false},
        {"empty Body", Envelope(""), "echoResponse", kOps, true, false, false},
        {"not XML", "HTTP/1.1 200 OK but <not> xml", "echoResponse", kOps, false, false, false},
        {"not an envelope", "<echoResponse/>", "echoResponse", kOps, false, false, false},
        {"empty", "", "echoResponse", kOps, false, false, false},
    };
    for (const Case& c : cases) {
        auto reply = Parse(PROVIDER_OBJECT_LITERAL, c.reply);
        EXPECT_EQ(reply->IsEnvelope(), c.envelope) << c.what;
        EXPECT_EQ(reply->IsFault(), c.fault) << c.what;
        // CheckMessage reports success as 0, hence the comparison before matching it with `ok`. It
        // is called for the rows without an envelope too, so it has to answer non-zero there
        // rather than count on the caller asking IsEnvelope first.
        EXPECT_EQ(reply->CheckMessage(c.name, c.ns) == 0, c.ok) << c.what;
    }
}

// The wrapper's only result holds no text, just href='#id0'. Reading it has to follow the
// reference to the multiRef element outside the wrapper and return its 5. The same bytes parsed as
// literal are refused, because in that style a second child of Body is an error.
TEST(CheckMessage, EncodedRepliesMayCarryMultiReferenceValuesBesideTheWrapper) {
    std::string reply = Envelope(
        "<ns1:echoResponse xmlns:ns1='http://soapinterop.org/'><return href='#id0'/></ns1:echoResponse>"
        "<multiRef id='id0' SOAP-ENC:root='0' xsi:type='xsd:int'>5</multiRef>",
        " SOAP-ENV:encodingStyle='http://schemas.xmlsoap.org/soap/encoding/'");
    auto reply1 = Parse(PROVIDER_FLAT_ENCODED, reply);
    ASSERT_EQ(reply1->CheckMessage("echoResponse", kOps), 0);
    EXPECT_EQ(reply1->Results().ReadInt(nullptr, nullptr), 5);
    EXPECT_EQ(reply1->Results().ReadStatus(), 0);
    EXPECT_NE(Parse(PROVIDER_OBJECT_LITERAL, reply)->CheckMessage("echoResponse", kOps), 0);
}

// Reads by name leave the element in place: "a" is read twice and gives 1 both times, and "b"
// comes first in the document though it is asked for second. The blanks around the 1 in " 1 " are
// ignored. The read of "c" comes late on purpose: it fails, and the failed status stays for the
// life of the reader, so a check for status 0 has to stand before it.
TEST(LiteralReply, ResultsAreFoundByLocalNameInAnyOrder) {
    auto reply = Parse(PROVIDER_OBJECT_LITERAL,
                       Response("<b>2</b><q:a xmlns:q='http://soapinterop.org/'> 1 </q:a>"
                                "<c xmlns='http://example.org/other'>3</c><s>&lt;x&gt; &amp; <![CDATA[<y>]]></s>"));
    MessageReader& results = reply->Results();
    EXPECT_EQ(results.ReadInt("a", nullptr), 1);
    EXPECT_EQ(results.ReadInt("b", kOps), 2) << "an unqualified element matches any namespace asked for";
    EXPECT_EQ(results.ReadInt("a", kOps), 1) << "a qualified element matches its own namespace";
    EXPECT_EQ(results.ReadStatus(), 0);
    char* text = results.ReadString("s", nullptr);
    // Text, entities and a CDATA section come back joined as one string; the markup inside the
    // CDATA stays plain characters.
    EXPECT_STREQ(text, "<x> & <y>");
    std::free(text);
    EXPECT_EQ(results.ReadInt("c", kOps), 0) << "another namespace does not match";
    EXPECT_NE(results.ReadStatus(), 0);
    EXPECT_EQ(results.ReadInt("b", nullptr), 2) << "later reads still work";
    EXPECT_NE(results.ReadStatus(), 0) << "the status stays failed";
}

// The two "r" elements form one array although an "x" stands between them, so the items need not
// be neighbours. Ownership passes to the caller in two layers: for strings each item is freed
// first and then the block that holds the pointers, for numbers the block alone.
TEST(LiteralReply, ArraysAreRepeatedElementsAndResultBlocksComeFromMalloc) {
    auto reply = Parse(PROVIDER_OBJECT_LITERAL,
                       Response("<r>a</r><x>9</x><r>b</r><n>1</n><n>2</n><w><item>3</item><item>4</item></w>"));
    Velt_Array strings = reply->Results().ReadBasicArray(SCHEMA_STRING, "r", nullptr);
    ASSERT_EQ(strings.count, 2);
    char** items = static_cast<char**>(strings.elements);
    EXPECT_STREQ(items[0], "a");
    EXPECT_STREQ(items[1], "b");
    std::free(items[0]), std::free(items[1]), std::free(items);

    Velt_Array ints = reply->Results().ReadBasicArray(SCHEMA_INT, "n", nullptr);
    ASSERT_EQ(ints.count, 2);
    EXPECT_EQ(static_cast<int32_t*>(ints.elements)[1], 2);
    std::free(ints.elements);

    // One element "w" matches, but it holds elements instead of a number, so its children become
    // the items: the result is {3, 4} with count 2, not an array of one.
    Velt_Array wrapped = reply->Results().ReadBasicArray(SCHEMA_INT, "w", nullptr);
    ASSERT_EQ(wrapped.count, 2) << "a wrapped array of simple values is read by its items";
    EXPECT_EQ(static_cast<int32_t*>(wrapped.elements)[0], 3);
    std::free(wrapped.elements);

    Velt_Array none = reply->Results().ReadBasicArray(SCHEMA_FLOAT, "missing", nullptr);
    EXPECT_EQ(none.elements, nullptr);
    EXPECT_EQ(none.count, 0);
    EXPECT_EQ(reply->Results().ReadStatus(), 0) << "an empty array is no element at all";

    // "a" and "b" are no integers, so the read fails as a whole and hands back no partial block.
    // It stands last because the failed status would spoil the check for 0 above.
    Velt_Array bad = reply->Results().ReadBasicArray(SCHEMA_INT, "r", nullptr);
    EXPECT_EQ(bad.elements, nullptr);
    EXPECT_NE(reply->Results().ReadStatus(), 0);
}

// A record the way the object-style clients keep one: members released with free / delete[].
struct Pair {
    char* varString = nullptr;
    int32_t varInt = 0;
    float varFloat = 0;
    Pair* varStruct = nullptr;
    Velt_Array varArray{nullptr, 0};
    // Also runs on records whose reading stopped halfway. The member initializers make that work:
    // pointers not yet filled are null and the count is 0, so there is nothing to release for
    // them. Deleting varStruct comes back here for the nested record, and so on down.
    ~Pair() {
        std::free(varString);
        delete varStruct;
        char** strings = static_cast<char**>(varArray.elements);
        for (int32_t i = 0; i < varArray.count; ++i) std::free(strings[i]);
        delete[] strings;
    }
};

// These count calls of the callbacks, not records: an array of three made in one call adds 1 to
// g_news. g_lastCount starts at -1, which no real count equals, so a callback that was not called
// shows.
int g_news = 0, g_frees = 0, g_lastCount = -1;

// One call makes either a single record or the whole array, and FreePair must get the same `array`
// flag back, since new[] has to be paired with delete[] and new with delete.
void* NewPair(void*, bool array, int32_t count) {
    ++g_news;
    g_lastCount = count;
    return array ? static_cast<void*>(new Pair[count]) : new Pair;
}
void FreePair(void* record, bool array, int32_t) {
    ++g_frees;
    if (array)
        delete[] static_cast<Pair*>(record);
    else
        delete static_cast<Pair*>(record);
}
// The reader holds the block from NewPair as a void* and cannot know how far apart the records
// lie; this size is what gets it from one to the next.
int32_t SizeofPair() { return sizeof(Pair); }

// Reads by name, so the order here need not be that of the document. While the callback runs,
// lookups apply to the record's own members. A varStruct is read by passing this same function
// again, and the recursion ends at a record without one. HasElement keeps optional members from
// being asked for when absent, leaving them null or empty. The returned status decides the
// record's fate: non-zero makes the reader release it and hand back null.
int32_t ReadLiteralPair(void* record, void* reader) {
    Pair* pair = static_cast<Pair*>(record);
    MessageReader* r = static_cast<MessageReader*>(reader);
    pair->varString = r->ReadString("varString", nullptr);
    pair->varInt = r->ReadInt("varInt", nullptr);
    pair->varFloat = r->ReadFloat("varFloat", nullptr);
    if (r->HasElement("varStruct", nullptr))
        pair->varStruct = static_cast<Pair*>(r->ReadObject(reinterpret_cast<void*>(&ReadLiteralPair),
                                                           reinterpret_cast<void*>(&NewPair),
                                                           reinterpret_cast<void*>(&FreePair), "varStruct", kTypes));
    if (r->HasElement("varArray", nullptr)) pair->varArray = r->ReadBasicArray(SCHEMA_STRING, "varArray", nullptr);
    return r->ReadStatus();
}

// SetUp clears the counters because they are globals shared with the other tests of the file.
class RecordReading : public ::testing::Test {
protected:
    void SetUp() override { g_news = g_frees = 0, g_lastCount = -1; }
    void* Read(Reply& reply, const char* name) {
        // The casts to void* take the callbacks' signatures out of the compiler's sight. Changing
        // the parameters of NewPair, FreePair or ReadLiteralPair still compiles here and goes
        // wrong when the reader calls them.
        return reply.Results().ReadObject(reinterpret_cast<void*>(&ReadLiteralPair), reinterpret_cast<void*>(&NewPair),
                                          reinterpret_cast<void*>(&FreePair), name, "");
    }
};

// Inner and outer records use the same member names, so "inner" and "outer" landing in the right
// places shows that lookups move into varStruct for the nested read. The varArray read after it
// shows that they return to the outer record.
TEST_F(RecordReading, LiteralRecordsNestedRecordsAndMemberArrays) {
    auto reply = Parse(PROVIDER_OBJECT_LITERAL,
                       Response("<structReturn><varFloat>1.5</varFloat><varInt>1</varInt><varString>outer</varString>"
                                "<varStruct><varString>inner</varString><varInt>2</varInt><varFloat>2.5</varFloat>"
                                "</varStruct><varArray>x</varArray><varArray>y</varArray></structReturn>"));
    std::unique_ptr<Pair> pair(static_cast<Pair*>(Read(*reply, "structReturn")));
    ASSERT_TRUE(pair);
    EXPECT_STREQ(pair->varString, "outer");
    EXPECT_EQ(pair->varInt, 1);
    EXPECT_EQ(pair->varFloat, 1.5f);
    ASSERT_TRUE(pair->varStruct);
    EXPECT_STREQ(pair->varStruct->varString, "inner");
    ASSERT_EQ(pair->varArray.count, 2);  // its block is released with delete[] by ~Pair
    EXPECT_STREQ(static_cast<char**>(pair->varArray.elements)[1], "y");
    EXPECT_EQ(reply->Results().ReadStatus(), 0);
    // The unique_ptr deletes the record without going through FreePair, so this count stands for
    // the reader alone: a record it hands over is not released by it.
    EXPECT_EQ(g_frees, 0);
}

// varString is already filled when "many" turns out to be no integer, so the record is half read
// at that point. The reader makes it once, sees the callback's non-zero status, passes it to the
// free callback once and returns null.
TEST_F(RecordReading, ARecordThatFailsToReadIsReleasedAndNull) {
    auto reply = Parse(PROVIDER_OBJECT_LITERAL,
                       Response("<structReturn><varString>s</varString><varInt>many</varInt><varFloat>1</varFloat>"
                                "</structReturn>"));
    EXPECT_EQ(Read(*reply, "structReturn"), nullptr);
    EXPECT_EQ(g_news, 1);
    EXPECT_EQ(g_frees, 1);
    EXPECT_NE(reply->Results().ReadStatus(), 0);
    EXPECT_EQ(Read(*reply, "missing"), nullptr);
    EXPECT_EQ(g_news, 1) << "nothing is made for a missing record";
}

// Drops the status ReadLiteralPair returns and reports 7 whatever it was: the callback's own
// answer need not be one of the reader's codes to count as failure.
int32_t ReadButReportFailure(void* record, void* reader) {
    ReadLiteralPair(record, reader);
    return 7;
}

TEST_F(RecordReading, ARecordWhoseCallbackFailsIsReleased) {
    auto reply = Parse(PROVIDER_OBJECT_LITERAL, Response("<r><varString>s</varString></r>"));
    void* record =
        reply->Results().ReadObject(reinterpret_cast<void*>(&ReadButReportFailure), reinterpret_cast<void*>(&NewPair),
                                    reinterpret_cast<void*>(&FreePair), "r", nullptr);
    EXPECT_EQ(record, nullptr);
    EXPECT_EQ(g_frees, 1);
}

// The "a" elements are counted before anything is made, skipping <other/>, so NewPair gets 3 in a
// single call and the block need not grow. In the second reply the first record is read whole and
// the second fails on "x"; the caller gets neither.
TEST_F(RecordReading, LiteralRecordArraysAreMadeWithTheExactCount) {
    auto reply = Parse(PROVIDER_OBJECT_LITERAL,
                       Response("<a><varString>1</varString><varInt>1</varInt><varFloat>1</varFloat></a><other/>"
                                "<a><varString>2</varString><varInt>2</varInt><varFloat>2</varFloat></a>"
                                "<a><varString>3</varString><varInt>3</varInt><varFloat>3</varFloat></a>"));
    Velt_Array array = reply->Results().ReadCmplxArray(
        reinterpret_cast<void*>(&ReadLiteralPair), reinterpret_cast<void*>(&NewPair),
        reinterpret_cast<void*>(&FreePair), reinterpret_cast<void*>(&SizeofPair), "a", "");
    ASSERT_EQ(array.count, 3);
    EXPECT_EQ(g_lastCount, 3);
    Pair* pairs = static_cast<Pair*>(array.elements);
    EXPECT_STREQ(pairs[2].varString, "3");
    EXPECT_EQ(pairs[1].varInt, 2);
    FreePair(pairs, true, 3);

    auto broken = Parse(PROVIDER_OBJECT_LITERAL,
                        Response("<a><varString>1</varString><varInt>1</varInt><varFloat>1</varFloat></a>"
                                 "<a><varString>2</varString><varInt>x</varInt><varFloat>2</varFloat></a>"));
    // The FreePair call just above has already raised the counter, so it is cleared to leave only
    // what the reader releases from the broken array.
    g_frees = 0;
    Velt_Array failed = broken->Results().ReadCmplxArray(
        reinterpret_cast<void*>(&ReadLiteralPair), reinterpret_cast<void*>(&NewPair),
        reinterpret_cast<void*>(&FreePair), reinterpret_cast<void*>(&SizeofPair), "a", "");
    EXPECT_EQ(failed.elements, nullptr);
    EXPECT_EQ(failed.count, 0);
    EXPECT_EQ(g_frees, 1) << "the whole array is released at once";
}

// A large array grows the tree ahead of the parse from the rate of its start: items that
// grow longer further on, formatting between them, nil and entities among them must still
// come back whole, and one bad item at the end still fails the read.
TEST(LiteralReply, LargeArraysWhoseItemsGrowLongerAreReadWhole) {
    constexpr int kItems = 20000;
    // Items gain one x per thousand: item 999 is "999", item 1000 is "x1000" and item 19999 is 19
    // x's before its number, 24 characters. A size guessed from the first items is therefore too
    // small for the later ones.
    auto text = [](int i) { return std::string(static_cast<size_t>(i / 1000), 'x') + std::to_string(i); };
    std::string items;
    for (int i = 0; i < kItems; ++i) {
        if (i == 12345)
            items += "<r xsi:nil='true'/>";
        else if (i == 15000)
            items += "<r>a&amp;b&#x41;</r>";
        else
            items += "<r>" + text(i) + "</r>";
        items += "\n  ";
    }
    // The first pass reads the good items alone. The second adds one item holding an element,
    // which must fail the whole read, the 20000 good strings included; with no block handed back
    // there is nothing to free before `continue`.
    for (const char* last : {"", "<r><bad/></r>"}) {
        auto reply = Parse(PROVIDER_OBJECT_LITERAL, Response(items + last));
        Velt_Array strings = reply->Results().ReadBasicArray(SCHEMA_STRING, "r", nullptr);
        if (*last) {
            EXPECT_EQ(strings.elements, nullptr);
            EXPECT_NE(reply->Results().ReadStatus(), 0) << "an item holding an element is no string";
            continue;
        }
        ASSERT_EQ(strings.count, kItems);
        char** read = static_cast<char**>(strings.elements);
        for (int i = 0; i < kItems; ++i) {
            // A nil item keeps its place as a null pointer, so the count stays 20000 and the items
            // behind it do not shift. Freeing that null does nothing.
            if (i == 12345)
                EXPECT_EQ(read[i], nullptr);
            else
                EXPECT_STREQ(read[i], i == 15000 ? "a&bA" : text(i).c_str()) << i;
            std::free(read[i]);
        }
        std::free(read);
        EXPECT_EQ(reply->Results().ReadStatus(), 0);
    }
}

// Attribute reads depend on what was read before them. With no value read yet they look at the
// wrapper, which has count='2'; after ReadInt("v") they look at the v element, with unit and q.
// The first lookup of "count" must thus come before the read of "v", and the same lookup at the
// end fails.
TEST(LiteralReply, AttributesOfTheWrapperAndOfTheElementLastRead) {
    auto reply = Parse(PROVIDER_OBJECT_LITERAL,
                       Envelope("<m:r xmlns:m='http://soapinterop.org/' count='2'><v unit='kg' m:q='3'>5</v></m:r>"));
    MessageReader& results = reply->Results();
    EXPECT_EQ(results.ReadAttributeAsInt("count", nullptr), 2);
    EXPECT_EQ(results.ReadInt("v", nullptr), 5);
    char* unit = results.ReadAttributeAsString("unit", nullptr);
    EXPECT_STREQ(unit, "kg");
    std::free(unit);
    EXPECT_EQ(results.ReadAttributeAsInt("q", kOps), 3);
    EXPECT_EQ(results.ReadStatus(), 0);
    EXPECT_EQ(results.ReadAttributeAsInt("count", nullptr), 0) << "the wrapper's attribute is not on the value";
    EXPECT_NE(results.ReadStatus(), 0);
}

// Encoded records through the flat reader, as the flat client reads them: by position.
struct FlatPair {
    char* varString;
    int32_t varInt;
    float varFloat;
    FlatPair* varStruct;
    Velt_Array varArray;
};

// calloc stands in for a constructor: null pointers and zero counts let FreeFlatPair run on a
// record read only in part. An array of no records still gets room for one, because calloc of zero
// bytes may return null, which would look like a failed allocation.
void* NewFlatPair(void*, bool array, int32_t count) {
    ++g_news;
    g_lastCount = count;
    return std::calloc(array && count > 0 ? count : 1, sizeof(FlatPair));
}
// `count` matters only when `array` is set; a single record is passed with 0 and the loop still
// runs once. A nested varStruct is released by a call to this function, so it adds to g_frees as
// well.
void FreeFlatPair(void* record, bool array, int32_t count) {
    ++g_frees;
    FlatPair* pairs = static_cast<FlatPair*>(record);
    for (int32_t i = 0; i < (array ? count : 1); ++i) {
        std::free(pairs[i].varString);
        if (pairs[i].varStruct) FreeFlatPair(pairs[i].varStruct, false, 0);
        char** strings = static_cast<char**>(pairs[i].varArray.elements);
        for (int32_t k = 0; k < pairs[i].varArray.count; ++k) std::free(strings[k]);
        std::free(strings);
    }
    std::free(record);
}

// With null names each read takes the next unread member, so the order of these three calls is the
// mapping itself: swapping two of them would put values in the wrong fields. Element names play no
// part, and members called a, b and c are read just as well.
int32_t ReadFlatStruct(void* record, void* reader) {
    FlatPair* pair = static_cast<FlatPair*>(record);
    FlatReader* r = static_cast<FlatReader*>(reader);
    pair->varString = r->table->ReadString(r->instance, nullptr, nullptr);
    pair->varInt = r->table->ReadInt(r->instance, nullptr, nullptr);
    pair->varFloat = r->table->ReadFloat(r->instance, nullptr, nullptr);
    return r->table->ReadStatus(r->instance);
}
// The status returned by ReadFlatStruct can be ignored because a failure stays in the reader and
// shows again in the status returned at the end. "SOAPStruct" is the member's xsi:type in the test
// data, not its element name, which is varStruct.
int32_t ReadFlatStructStruct(void* record, void* reader) {
    ReadFlatStruct(record, reader);
    FlatReader* r = static_cast<FlatReader*>(reader);
    static_cast<FlatPair*>(record)->varStruct = static_cast<FlatPair*>(r->table->ReadObject(
        r->instance, reinterpret_cast<void*>(&ReadFlatStruct), reinterpret_cast<void*>(&NewFlatPair),
        reinterpret_cast<void*>(&FreeFlatPair), "SOAPStruct", kTypes));
    return r->table->ReadStatus(r->instance);
}
int32_t ReadFlatArrayStruct(void* record, void* reader) {
    ReadFlatStruct(record, reader);
    FlatReader* r = static_cast<FlatReader*>(reader);
    static_cast<FlatPair*>(record)->varArray = r->table->ReadBasicArray(r->instance, SCHEMA_STRING, nullptr, nullptr);
    return r->table->ReadStatus(r->instance);
}

class EncodedReply : public ::testing::Test {
protected:
    // g_lastCount is not reset here, so it says something only after a call of NewFlatPair in the
    // same test.
    void SetUp() override { g_news = g_frees = 0; }
    FlatPair* Read(Reply& reply, ReadCallback read, const char* name = nullptr) {
        return static_cast<FlatPair*>(reply.Results().ReadObject(reinterpret_cast<void*>(read),
                                                                 reinterpret_cast<void*>(&NewFlatPair),
                                                                 reinterpret_cast<void*>(&FreeFlatPair), name, kTypes));
    }
};

TEST_F(EncodedReply, NestedRecordByTypeAndMembersByPosition) {
    auto reply =
        Parse(PROVIDER_FLAT_ENCODED,
              Response("<return xsi:type='ns2:SOAPStructStruct'>"
                       "<varString xsi:type='xsd:string'>outer</varString><varInt xsi:type='xsd:int'>1</varInt>"
                       "<varFloat xsi:type='xsd:float'>1.5</varFloat>"
                       "<varStruct xsi:type='ns2:SOAPStruct'><a>inner</a><b>2</b><c>2.5</c></varStruct>"
                       "</return>",
                       "echoNestedStructResponse"));
    ASSERT_EQ(reply->CheckMessage("echoNestedStructResponse", kOps), 0);
    FlatPair* pair = Read(*reply, &ReadFlatStructStruct);
    ASSERT_TRUE(pair);
    EXPECT_STREQ(pair->varString, "outer");
    EXPECT_EQ(pair->varFloat, 1.5f);
    ASSERT_TRUE(pair->varStruct);
    EXPECT_STREQ(pair->varStruct->varString, "inner");
    EXPECT_EQ(pair->varStruct->varInt, 2);
    EXPECT_EQ(reply->Results().ReadStatus(), 0);
    FreeFlatPair(pair, false, 0);
}

// The name asked for, "SOAPArrayStruct", is neither the element's name nor a declared type, so the
// result is found by position and its href followed to the record. Inside it the nil varString
// still uses up the first position; otherwise 42 would not land in varInt. References are followed
// for a member (#i) and for an array item (#t) alike. The declared length of 1000000000000 does
// not even fit the int32_t count.
TEST_F(EncodedReply, UntypedRepliesReferencesNilAndNamedArrayTypes) {
    auto reply = Parse(PROVIDER_FLAT_ENCODED,
                       Envelope("<ns1:echoNestedArrayResponse xmlns:ns1='http://soapinterop.org/'>"
                                "<outputStruct href='#s'/></ns1:echoNestedArrayResponse>"
                                "<multiRef id='s'><varString xsi:nil='true'/><varInt href='#i'/><varFloat>3</varFloat>"
                                "<varArray xsi:type='ns2:ArrayOfstring' SOAP-ENC:arrayType='xsd:string[1000000000000]'>"
                                "<item>x</item><item href='#t'/></varArray></multiRef>"
                                "<multiRef id='i'>42</multiRef><multiRef id='t'>y</multiRef>",
                                " SOAP-ENV:encodingStyle='http://schemas.xmlsoap.org/soap/encoding/'"));
    ASSERT_EQ(reply->CheckMessage("echoNestedArrayResponse", kOps), 0);
    FlatPair* pair = Read(*reply, &ReadFlatArrayStruct, "SOAPArrayStruct");
    ASSERT_TRUE(pair);
    EXPECT_EQ(pair->varString, nullptr) << "nil is a null value";
    EXPECT_EQ(pair->varInt, 42);
    EXPECT_EQ(pair->varFloat, 3.0f);
    ASSERT_EQ(pair->varArray.count, 2) << "an array is as long as its items, whatever it declares";
    EXPECT_STREQ(static_cast<char**>(pair->varArray.elements)[1], "y");
    EXPECT_EQ(reply->Results().ReadStatus(), 0);
    FreeFlatPair(pair, false, 0);  // the element block is free()d: it must come from malloc
}

// In the first reply the name "third" wins over position although two unread results precede it,
// and "float" matches no element name but the type of the second. In the other reply a null name
// takes 1, the unknown "return" takes the next unread result, 2, and a third read finds none,
// gives 0 and fails the status.
TEST_F(EncodedReply, ResultsByNameThenTypeThenPosition) {
    auto reply = Parse(PROVIDER_FLAT_ENCODED,
                       Response("<first xsi:type='xsd:int'>1</first><second xsi:type='xsd:float'>2.5</second>"
                                "<third>3</third>"));
    MessageReader& results = reply->Results();
    EXPECT_EQ(results.ReadInt("third", nullptr), 3) << "by local name";
    EXPECT_EQ(results.ReadFloat("float", "http://www.w3.org/2001/XMLSchema"), 2.5f) << "by xsi:type";
    EXPECT_EQ(results.ReadStatus(), 0);
    auto positional = Parse(PROVIDER_FLAT_ENCODED, Response("<a>1</a><b>2</b>"));
    EXPECT_EQ(positional->Results().ReadInt(nullptr, nullptr), 1);
    EXPECT_EQ(positional->Results().ReadInt("return", nullptr), 2) << "an unknown name falls back on position";
    EXPECT_EQ(positional->Results().ReadInt(nullptr, nullptr), 0) << "nothing is left";
    EXPECT_NE(positional->Results().ReadStatus(), 0);
}

// The single result is the array itself, taken by position, and its children are the items. The
// nil one counts too: three slots with null in the middle.
TEST_F(EncodedReply, SoapArrayOfStringsAtResultsLevel) {
    auto reply =
        Parse(PROVIDER_FLAT_ENCODED, Response("<return xsi:type='SOAP-ENC:Array' SOAP-ENC:arrayType='xsd:string[3]'>"
                                              "<item>a</item><item xsi:nil='true'/><item>c</item></return>"));
    Velt_Array array = reply->Results().ReadBasicArray(SCHEMA_STRING, nullptr, nullptr);
    ASSERT_EQ(array.count, 3);
    char** items = static_cast<char**>(array.elements);
    EXPECT_STREQ(items[0], "a");
    EXPECT_EQ(items[1], nullptr);
    EXPECT_STREQ(items[2], "c");
    for (int i = 0; i < 3; ++i) std::free(items[i]);
    std::free(items);
}

TEST_F(EncodedReply, RecordArrayThroughTheFlatReader) {
    auto reply = Parse(PROVIDER_FLAT_ENCODED,
                       Response("<return SOAP-ENC:arrayType='ns2:SOAPStruct[2]'>"
                                "<item><a>1</a><b>1</b><c>1</c></item><item><a>2</a><b>2</b><c>2</c></item></return>"));
    // Positions start afresh in each item, which is why the second record's varString is "2". The
    // + turns the lambda into a plain function pointer, since a lambda object itself cannot be
    // cast to void*.
    Velt_Array array = reply->Results().ReadCmplxArray(
        reinterpret_cast<void*>(&ReadFlatStruct), reinterpret_cast<void*>(&NewFlatPair),
        reinterpret_cast<void*>(&FreeFlatPair), reinterpret_cast<void*>(+[]() -> int32_t { return sizeof(FlatPair); }),
        nullptr, nullptr);
    ASSERT_EQ(array.count, 2);
    EXPECT_EQ(g_lastCount, 2);
    EXPECT_STREQ(static_cast<FlatPair*>(array.elements)[1].varString, "2");
    // The count has to be given here: FreeFlatPair has no other way to know how many records'
    // members to release before the block.
    FreeFlatPair(array.elements, true, 2);
}

}  // namespace
}  // namespace velt
