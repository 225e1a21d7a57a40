// The encoded record callbacks: what they write, judged as XML through the library's own
// encoded writer; what they read, seen through a recording reader table; and their blocks.
#include <gtest/gtest.h>
#include <malloc.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Envelopes.h"
#include "HeapCounter.h"
#include "InteropRecords.h"
#include "RecordingTables.h"
#include "message/Request.h"
#include "XmlEquivalent.h"

namespace velt::test {
namespace {

const std::string kNull = "null";
const std::string kTypesNs = Describe("http://soapinterop.org/xsd");

// Used only by the test that reads through the recording table; the write and block tests do not
// touch that shared state and use plain TEST.
class RecordCallbacks : public ::testing::Test {
protected:
    void SetUp() override { ResetRecording(); }
};

// The library asks for an element's size through a callback, so each sizeof needs a function of
// its own.
int32_t SizeofSOAPStruct() { return sizeof(SOAPStruct); }
int32_t SizeofSOAPStructStruct() { return sizeof(SOAPStructStruct); }
int32_t SizeofSOAPArrayStruct() { return sizeof(SOAPArrayStruct); }

// What is needed to write one record type. The type name must match the one the write callback
// announces, because Expected() builds both the type attribute and the array element's name from
// it.
struct RecordWrite {
    const char* type;
    WriteCallback write;
    SizeCallback size;
};
const RecordWrite kSOAPStruct{"SOAPStruct", WriteSOAPStruct, SizeofSOAPStruct};
const RecordWrite kSOAPStructStruct{"SOAPStructStruct", WriteSOAPStructStruct, SizeofSOAPStructStruct};
const RecordWrite kSOAPArrayStruct{"SOAPArrayStruct", WriteSOAPArrayStruct, SizeofSOAPArrayStruct};

// The encoded request the library writes with `record` as its one parameter, or, as an
// array element, as the one element of its one parameter.
std::string Written(const RecordWrite& kind, void* record, bool arrayElement) {
    // The record itself serves as a block of one element, since array elements are whole records
    // laid out in a row, not pointers to them. The parameter below refers to this variable, so it
    // has to live until WriteRequest returns.
    Velt_Array array{record, 1};
    // Only the array form passes the size callback; a single record needs no step from one element
    // to the next and gets null.
    const velt::Parameter parameter =
        arrayElement
            ? velt::Parameter{velt::Parameter::Kind::RecordArray, &array, SCHEMA_STRING, kind.write, kind.size, "p", ""}
            : velt::Parameter{velt::Parameter::Kind::Record, record, SCHEMA_STRING, kind.write, nullptr, "p", ""};
    std::string envelope, problem;
    // A failed write is reported with the library's own explanation but does not stop the test;
    // the caller goes on to compare whatever the envelope holds.
    EXPECT_TRUE(
        velt::WriteRequest({PROVIDER_FLAT_ENCODED, "echo", kInteropOperationsNs, {parameter}}, envelope, problem))
        << problem;
    return envelope;
}

// The request holding `content` as the parameter p: the record typed, or, as an array
// element, untyped and named after its type inside a SOAP array.
std::string Expected(const RecordWrite& kind, const std::string& content, bool arrayElement) {
    // As a parameter, a SOAPStruct is p with the type ns2:SOAPStruct. As an array element it is
    // named SOAPStruct and has no type attribute, inside a p whose arrayType is xsd:anyType[1].
    const std::string typed = "<p xsi:type=\"ns2:" + std::string(kind.type) + "\">" + content + "</p>";
    const std::string element = "<" + std::string(kind.type) + ">" + content + "</" + kind.type + ">";
    const std::string parameter =
        arrayElement ? "<p xsi:type=\"SOAP-ENC:Array\" SOAP-ENC:arrayType=\"xsd:anyType[1]\">" + element + "</p>"
                     : typed;
    return Envelope(Wrapped("echo", parameter),
                    WithEnvelopeAttributes(" SOAP-ENV:encodingStyle=\"" + std::string(kSoapEncodingNs) + "\""));
}

// The three members every record opens with.
std::string SimpleMembers(const char* text, int32_t number, const char* floating) {
    // The float comes in as text, so the test states the exact spelling it expects instead of
    // relying on a second number formatter.
    return "<varString xsi:type=\"xsd:string\">" + std::string(text) + "</varString><varInt xsi:type=\"xsd:int\">" +
           std::to_string(number) + "</varInt><varFloat xsi:type=\"xsd:float\">" + floating + "</varFloat>";
}

TEST(RecordWrites, SOAPStructIsOneTypedRecord) {
    // A local array is enough for varString, as these records are only written and never passed to
    // a release callback.
    char text[] = "outer";
    SOAPStruct record{text, 5000, 1.5f};
    for (bool arrayElement : {false, true}) {
        SCOPED_TRACE(arrayElement ? "array element" : "parameter");
        EXPECT_TRUE(XmlEquivalent(Expected(kSOAPStruct, SimpleMembers("outer", 5000, "1.5"), arrayElement),
                                  Written(kSOAPStruct, &record, arrayElement)));
    }
}

// The nested record is held by pointer and written under the member's name, varStruct, with its
// own three members inside.
TEST(RecordWrites, SOAPStructStructNamesItsNestedRecordVarStruct) {
    char outer[] = "outer", inner[] = "inner";
    SOAPStruct nested{inner, 2, 2.5f};
    SOAPStructStruct record{outer, 1, 0.5f, &nested};
    for (bool arrayElement : {false, true}) {
        SCOPED_TRACE(arrayElement ? "array element" : "parameter");
        // The nested record carries its own type even inside an array element.
        EXPECT_TRUE(
            XmlEquivalent(Expected(kSOAPStructStruct,
                                   SimpleMembers("outer", 1, "0.5") + "<varStruct xsi:type=\"ns2:SOAPStruct\">" +
                                       SimpleMembers("inner", 2, "2.5") + "</varStruct>",
                                   arrayElement),
                          Written(kSOAPStructStruct, &record, arrayElement)));
    }
}

// A null varStruct leaves the element out altogether: the expected content stops after the three
// simple members.
TEST(RecordWrites, SOAPStructStructWithoutNestedRecordWritesTheOuterOne) {
    char outer[] = "outer";
    SOAPStructStruct record{outer, 1, 0.5f, nullptr};
    EXPECT_TRUE(XmlEquivalent(Expected(kSOAPStructStruct, SimpleMembers("outer", 1, "0.5"), false),
                              Written(kSOAPStructStruct, &record, false)));
}

// Unlike a null nested record, an empty array is still written: null elements with count 0 give a
// varArray element of type xsd:string[0] without items.
TEST(RecordWrites, SOAPArrayStructWritesItsArrayEvenWhenEmpty) {
    char outer[] = "outer", first[] = "a", second[] = "b";
    char* strings[] = {first, second};
    const struct {
        Velt_Array array;
        std::string written;
    } cases[] = {
        {{strings, 2},
         "<varArray xsi:type=\"SOAP-ENC:Array\" SOAP-ENC:arrayType=\"xsd:string[2]\"><item xsi:type=\"xsd:string\">a"
         "</item><item xsi:type=\"xsd:string\">b</item></varArray>"},
        {{nullptr, 0}, "<varArray xsi:type=\"SOAP-ENC:Array\" SOAP-ENC:arrayType=\"xsd:string[0]\"/>"},
    };
    for (const auto& [array, written] : cases) {
        for (bool arrayElement : {false, true}) {
            SCOPED_TRACE(std::to_string(array.count) + (arrayElement ? " strings, array element" : " strings"));
            // Copying the Velt_Array copies the pointer and the count only, so both rounds write
            // the same strings.
            SOAPArrayStruct record{outer, 1, 0.5f, array};
            EXPECT_TRUE(
                XmlEquivalent(Expected(kSOAPArrayStruct, SimpleMembers("outer", 1, "0.5") + written, arrayElement),
                              Written(kSOAPArrayStruct, &record, arrayElement)));
        }
    }
}

std::vector<TableCall> Joined(std::initializer_list<std::vector<TableCall>> parts) {
    std::vector<TableCall> all;
    for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

// The reads for varString, varInt and varFloat, in that order. Both arguments are null, so members
// are taken by their place in the record and not looked up by name.
const std::vector<TableCall> kUnnamedSimpleMembers{{17, {kNull, kNull}}, {4, {kNull, kNull}}, {14, {kNull, kNull}}};

// A read failing early must not stop the later reads; the status is asked once, at the end.
TEST_F(RecordCallbacks, ReadsTakeEveryMemberByPositionAndReportTheStatus) {
    // The same calls and values are expected for both statuses; only the returned number differs.
    for (int32_t status : {0, 3}) {
        SCOPED_TRACE("status " + std::to_string(status));
        SOAPStruct nested{};
        char* elements[2] = {nullptr, nullptr};
        // Has to run before each read. It empties the recording, and it makes a new copy of the
        // string, because the record read last took the previous copy and the test then freed it.
        auto script = [&] {
            ResetRecording();
            ReaderResults& results = ScriptedReaderResults();
            results.string = strdup("read");
            results.integer = 5000;
            results.floating = 1.5f;
            // The nested record and the array elements live on the stack, so the records read
            // below must not go to the release callbacks; the test frees varString alone.
            results.object = &nested;
            results.array = Velt_Array{elements, 2};
            results.status = status;
        };

        script();
        SOAPStruct soapStruct{};
        EXPECT_EQ(ReadSOAPStruct(&soapStruct, RecordingFlatReader()), status);
        // Entry 48 delivers the status. It must come last, after all members, and exactly once.
        EXPECT_EQ(RecordedCalls(), Joined({kUnnamedSimpleMembers, {{48, {}}}}));
        EXPECT_STREQ(soapStruct.varString, "read");
        EXPECT_EQ(soapStruct.varInt, 5000);
        EXPECT_EQ(soapStruct.varFloat, 1.5f);
        std::free(soapStruct.varString);

        script();
        SOAPStructStruct structStruct{};
        EXPECT_EQ(ReadSOAPStructStruct(&structStruct, RecordingFlatReader()), status);
        // The nested record is read through entry 3, which gets the read, create and release
        // callbacks of SOAPStruct along with its type name and namespace.
        EXPECT_EQ(RecordedCalls(), Joined({kUnnamedSimpleMembers,
                                           {{3,
                                             {DescribeCallback(ReadSOAPStruct), DescribeCallback(NewSOAPStruct),
                                              DescribeCallback(FreeSOAPStruct), Describe("SOAPStruct"), kTypesNs}},
                                            {48, {}}}}));
        EXPECT_STREQ(structStruct.varString, "read");
        // The record keeps the very pointer the reader returned, not a copy.
        EXPECT_EQ(structStruct.varStruct, &nested);
        std::free(structStruct.varString);

        script();
        SOAPArrayStruct arrayStruct{};
        EXPECT_EQ(ReadSOAPArrayStruct(&arrayStruct, RecordingFlatReader()), status);
        // Entry 2 returns the whole array by value, so one call replaces a read per element.
        EXPECT_EQ(RecordedCalls(), Joined({kUnnamedSimpleMembers, {{2, {"4", kNull, kNull}}, {48, {}}}}));
        EXPECT_STREQ(arrayStruct.varString, "read");
        // Same address and count as scripted: the callback takes over the element block as it is.
        EXPECT_EQ(arrayStruct.varArray.elements, static_cast<void*>(elements));
        EXPECT_EQ(arrayStruct.varArray.count, 2);
        std::free(arrayStruct.varString);
    }
}

// The create and release callbacks of one type belong together; a block from one must go back to
// the other.
struct RecordType {
    const char* name;
    std::size_t size;
    NewCallback create;
    FreeCallback release;
};

const RecordType kRecordTypes[] = {
    {"SOAPStruct", sizeof(SOAPStruct), NewSOAPStruct, FreeSOAPStruct},
    {"SOAPStructStruct", sizeof(SOAPStructStruct), NewSOAPStructStruct, FreeSOAPStructStruct},
    {"SOAPArrayStruct", sizeof(SOAPArrayStruct), NewSOAPArrayStruct, FreeSOAPArrayStruct},
};

// For a single record the count is ignored, so count 3 still gives one. For an array, a count
// below 1 is raised to 1: both 0 and -1 give one record, and 3 gives three.
TEST(RecordBlocks, CreateGivesZeroFilledRecordsOnePerElementOrOne) {
    struct Form {
        bool array;
        int32_t count;
        // How many records the block must have room for.
        std::size_t records;
    };
    const Form forms[] = {{false, 0, 1}, {false, 3, 1}, {true, 0, 1}, {true, -1, 1}, {true, 1, 1}, {true, 3, 3}};
    for (const RecordType& type : kRecordTypes) {
        for (const Form& form : forms) {
            SCOPED_TRACE(std::string(type.name) + (form.array ? " array, count " : " single, count ") +
                         std::to_string(form.count));
            // The expected size in bytes, for example three times sizeof(SOAPStruct) for an array
            // of three.
            std::vector<unsigned char> zeros(form.records * type.size, 0);
            // The difference must be zero: it is not if the block stays allocated, nor if
            // releasing it frees something that was not allocated here.
            const int64_t live = LiveBytesAfter([&] {
                void* block = type.create(nullptr, form.array, form.count);
                // A failing ASSERT leaves only this lambda, not the test. The block is then not
                // released, so the check after the lambda reports it as well.
                ASSERT_NE(block, nullptr);
                // Checked before the comparison, which would otherwise read past the end of a
                // block that is too small.
                ASSERT_GE(malloc_usable_size(block), zeros.size());
                EXPECT_EQ(std::memcmp(block, zeros.data(), zeros.size()), 0);
                // Gets the same form and count as the create call. The members are still null
                // here, so only the block itself has to go.
                type.release(block, form.array, form.count);
            });
            EXPECT_EQ(live, 0) << "bytes left allocated, or freed that were not the records'";
        }
    }
}

// Null must be accepted even with a count of 3, where a loop over the records would otherwise read
// through the null pointer.
TEST(RecordBlocks, FreeOfNullDoesNothing) {
    const int64_t live = LiveBytesAfter([&] {
        for (const RecordType& type : kRecordTypes) {
            type.release(nullptr, false, 0);
            type.release(nullptr, true, 3);
        }
    });
    EXPECT_EQ(live, 0) << "bytes left allocated, or freed that were not the records'";
}

TEST(RecordBlocks, FreeReleasesTheMembersOfEachRecordOfTheBlock) {
    const int64_t live = LiveBytesAfter([&] {
        auto* structs = static_cast<SOAPStruct*>(NewSOAPStruct(nullptr, true, 3));
        // Each record owns a string of its own, so a release that handled only the first would
        // leave two allocated.
        for (int i = 0; i < 3; ++i) structs[i].varString = strdup("owned");
        FreeSOAPStruct(structs, true, 3);

        auto* structStructs = static_cast<SOAPStructStruct*>(NewSOAPStructStruct(nullptr, true, 2));
        structStructs[0].varString = strdup("owned");
        // The nested record comes from its own create callback, since releasing the outer one must
        // free it together with its string.
        structStructs[0].varStruct = static_cast<SOAPStruct*>(NewSOAPStruct(nullptr, false, 0));
        structStructs[0].varStruct->varString = strdup("owned");
        structStructs[1].varString = strdup("owned");  // varStruct null: only the string goes
        FreeSOAPStructStruct(structStructs, true, 2);
    });
    EXPECT_EQ(live, 0) << "bytes left allocated, or freed that were not the records'";
}

// Releasing the record frees varString and the block of element pointers, but the strings those
// pointers lead to stay with the caller.
TEST(RecordBlocks, FreeOfArrayStructKeepsTheElementStrings) {
    const int64_t live = LiveBytesAfter([&] {
        char* strings[2] = {strdup("first"), strdup("second")};
        auto* record = static_cast<SOAPArrayStruct*>(NewSOAPArrayStruct(nullptr, false, 0));
        record->varString = strdup("owned");
        // The pointers are copied to a heap block that the record can own, while the local array
        // keeps them reachable once that block is gone.
        auto** elements = static_cast<char**>(std::malloc(sizeof strings));
        std::memcpy(elements, strings, sizeof strings);
        record->varArray = Velt_Array{elements, 2};
        FreeSOAPArrayStruct(record, false, 0);
        EXPECT_STREQ(strings[0], "first");
        EXPECT_STREQ(strings[1], "second");
        // Freed here because the release did not do it; had it done so, this would be a second
        // free.
        std::free(strings[0]);
        std::free(strings[1]);
    });
    EXPECT_EQ(live, 0) << "bytes left allocated, or freed that were not the records'";
}

// The count given at release decides how many records have their members freed. With 0 for a block
// of two, no member is touched and only the block goes.
TEST(RecordBlocks, FreeOfBlockWithCountZeroReleasesOnlyTheBlock) {
    const int64_t live = LiveBytesAfter([&] {
        char* kept = strdup("not the block's");
        auto* block = static_cast<SOAPArrayStruct*>(NewSOAPArrayStruct(nullptr, true, 2));
        // The block holds the same pointer as kept, so the text can be read afterwards only if the
        // release left the member alone.
        block[0].varString = kept;
        FreeSOAPArrayStruct(block, true, 0);
        EXPECT_STREQ(kept, "not the block's");
        std::free(kept);
    });
    EXPECT_EQ(live, 0) << "bytes left allocated, or freed that were not the records'";
}

}  // namespace
}  // namespace velt::test
