// xsi:nil is an xsd:boolean: "true" and "1" mark a nil value, with white space collapsed;
// any other form leaves the element a value like any other. Nil reads as a null string, a
// zero number, no record and an empty array, and the read succeeds, in both styles.
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include <velt/FlatBinding.h>
#include "Envelopes.h"
#include "message/Reply.h"

namespace velt {
namespace {

// Callers pass a temporary string that is gone once the statement ends, yet go on using the reply,
// so the reply must not depend on this buffer afterwards.
std::unique_ptr<Reply> Parse(PROVIDERTYPE style, const std::string& text) {
    return Reply::Parse(style, text.data(), text.size());
}

std::string Response(const std::string& results) { return test::ResponseEnvelope("r", results); }

// Building a std::string from a null pointer is undefined, so null is handled apart; without
// quotes it also differs from the text "null".
std::string Quoted(const char* text) { return text ? "\"" + std::string(text) + "\"" : "null"; }

// Shared by NewRecord and the test, which must reset it before each read it wants to count.
int g_recordsMade = 0;
// Gives zeroed records of 16 bytes, count of them for an array and one otherwise. It uses calloc
// because FreeRecord releases with free.
void* NewRecord(void*, bool array, int32_t count) {
    ++g_recordsMade;
    return std::calloc(array ? count : 1, 16);
}
void FreeRecord(void* record, bool, int32_t) { std::free(record); }
int32_t ReadNothing(void*, void*) { return 0; }

const PROVIDERTYPE kStyles[] = {PROVIDER_OBJECT_LITERAL, PROVIDER_FLAT_ENCODED};
// The last two forms need their white space collapsed before they equal "1" or "true".
const char* const kNilForms[] = {"true", "1", " 1 ", "\t\r\ntrue\n"};

// Null and zero could also come from a failed read, so the status at the end is what proves that
// nil was accepted.
TEST(NilForms, EveryBooleanTrueFormIsNil) {
    for (PROVIDERTYPE style : kStyles) {
        for (const char* form : kNilForms) {
            SCOPED_TRACE(std::string("style ") + std::to_string(style) + ", xsi:nil=\"" + form + "\"");
            const std::string nil = std::string(" xsi:nil='") + form + "'";
            auto reply = Parse(style, Response("<s" + nil + "/><i" + nil + "/><d" + nil + "/><o" + nil + "/>"));
            ASSERT_EQ(reply->CheckMessage("r", nullptr), 0);
            MessageReader& results = reply->Results();
            char* text = results.ReadString("s", nullptr);
            EXPECT_EQ(text, nullptr) << Quoted(text);
            // Freeing null does nothing; this matters only when the check above has failed and a
            // string did come back.
            std::free(text);
            EXPECT_EQ(results.ReadInt("i", nullptr), 0);
            EXPECT_EQ(results.ReadDouble("d", nullptr), 0.0);
            g_recordsMade = 0;
            // The callbacks travel as untyped pointers, so the compiler cannot check their
            // signatures; a change to one must be matched by hand to what ReadObject calls.
            EXPECT_EQ(results.ReadObject(reinterpret_cast<void*>(&ReadNothing), reinterpret_cast<void*>(&NewRecord),
                                         reinterpret_cast<void*>(&FreeRecord), "o", nullptr),
                      nullptr);
            EXPECT_EQ(g_recordsMade, 0) << "no record is made for nil";
            EXPECT_EQ(results.ReadStatus(), 0) << reply->FailureReason();
        }
    }
}

// A nil item keeps its place in the array: "x" followed by nil gives a count of 2 with a null
// second pointer, and 1 followed by nil gives a second number of 0.
TEST(NilForms, NilItemsOfArraysAndANilEncodedArray) {
    for (const char* form : kNilForms) {
        SCOPED_TRACE(std::string("xsi:nil=\"") + form + "\"");
        const std::string nil = std::string(" xsi:nil='") + form + "'";
        for (PROVIDERTYPE style : kStyles) {
            auto reply = Parse(
                style, Response("<a><item>x</item><item" + nil + "/></a><n><item>1</item><item" + nil + "/></n>"));
            MessageReader& results = reply->Results();
            Velt_Array strings = results.ReadBasicArray(SCHEMA_STRING, "a", nullptr);
            // Fatal, because the lines below index the second item.
            ASSERT_EQ(strings.count, 2);
            char** items = static_cast<char**>(strings.elements);
            EXPECT_STREQ(items[0], "x");
            EXPECT_EQ(items[1], nullptr) << Quoted(items[1]);
            // Each string is its own allocation, so the items go before the block that holds their
            // pointers. The number array further down is a single block.
            for (int i = 0; i < strings.count; ++i) std::free(items[i]);
            std::free(items);
            Velt_Array numbers = results.ReadBasicArray(SCHEMA_INT, "n", nullptr);
            ASSERT_EQ(numbers.count, 2);
            EXPECT_EQ(static_cast<int32_t*>(numbers.elements)[1], 0);
            std::free(numbers.elements);
            EXPECT_EQ(results.ReadStatus(), 0) << reply->FailureReason();
        }
        // In the encoded style the array itself may be nil.
        auto reply = Parse(PROVIDER_FLAT_ENCODED, Response("<return xsi:type='SOAP-ENC:Array'" + nil + "/>"));
        Velt_Array array = reply->Results().ReadBasicArray(SCHEMA_STRING, nullptr, nullptr);
        EXPECT_EQ(array.count, 0);
        EXPECT_EQ(array.elements, nullptr);
        EXPECT_EQ(reply->Results().ReadStatus(), 0) << reply->FailureReason();
    }
}

// Only xsi:nil in the schema instance namespace, in one of its true forms, marks nil.
TEST(NilForms, OtherFormsAndNamesAreValues) {
    // Near misses: the false forms, wrong case, a word that is no boolean, an empty value, two
    // tokens that collapsing leaves as "1 1", and a nil attribute in no namespace or in another
    // one.
    const std::string notNil[] = {
        " xsi:nil='false'", " xsi:nil='0'",   " xsi:nil='TRUE'", " xsi:nil='yes'",
        " xsi:nil=''",      " xsi:nil='1 1'", " nil='true'",     " xmlns:o='urn:other' o:nil='true'",
    };
    for (PROVIDERTYPE style : kStyles) {
        for (const std::string& attribute : notNil) {
            SCOPED_TRACE(std::string("style ") + std::to_string(style) + ":" + attribute);
            // The attribute text is repeated on each element, so the row that declares its own
            // prefix declares it wherever it is used.
            auto reply = Parse(style, Response("<s" + attribute + ">x</s><i" + attribute + ">7</i><e" + attribute +
                                               "/><z" + attribute + "/>"));
            MessageReader& results = reply->Results();
            char* text = results.ReadString("s", nullptr);
            EXPECT_STREQ(text, "x");
            std::free(text);
            EXPECT_EQ(results.ReadInt("i", nullptr), 7);
            char* empty = results.ReadString("e", nullptr);
            EXPECT_STREQ(empty, "") << "an empty string, not a null one";
            std::free(empty);
            // Checked before "z" is read, since that read is meant to fail and would spoil the
            // status.
            EXPECT_EQ(results.ReadStatus(), 0) << reply->FailureReason();
            // The returned 0 is the same as for nil; only the status that follows tells the two
            // apart.
            EXPECT_EQ(results.ReadInt("z", nullptr), 0);
            EXPECT_NE(results.ReadStatus(), 0) << "an empty element is no number";
        }
    }
}

}  // namespace
}  // namespace velt
