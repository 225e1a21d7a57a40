// The encoded record callbacks, seen through recording writer and reader tables, and their
// blocks. Under the sanitizer build a member freed twice or left unfreed fails the test.
#include <gtest/gtest.h>
#include <malloc.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "InteropRecords.h"
#include "RecordingTables.h"

namespace {

const std::string kNull = "null";
const std::string kTypesNs = Describe("http://soapinterop.org/xsd");
const std::string kPrefix = Describe("ns7");

// Each test starts with an empty recording, since calls left from an earlier test would upset the
// comparison of the whole list.
class RecordCallbacks : public ::testing::Test {
protected:
    void SetUp() override { ResetRecording(); }
};

// The calls that write the three members every record opens with.
template <typename Record>
std::vector<TableCall> SimpleMembers(Record& record) {
    // Pointers to the record's own members are part of the expectation, hence the reference
    // parameter: a copy would have its members at other addresses.
    return {{9, {Describe("varString"), Describe(&record.varString), "4"}},
            {9, {Describe("varInt"), Describe(&record.varInt), "2"}},
            {9, {Describe("varFloat"), Describe(&record.varFloat), "3"}}};
}

// The typed start of a record: its own type and prefix unless it is an array element.
std::vector<TableCall> TypedStart(const char* typeName, bool arrayElement) {
    // An array element gives one call with null namespace and prefix; otherwise the namespace call
    // comes first and the typed call carries both, so the two lists differ by one call.
    if (arrayElement) return {{12, {Describe(typeName), kNull, kNull}}};
    return {{1, {kTypesNs}}, {12, {Describe(typeName), kTypesNs, kPrefix}}};
}

// Order is kept, because the tests compare whole sequences. A SOAPStruct parameter gives 2 + 3 + 1
// = 6 calls, an array element 1 + 3 + 1 = 5.
std::vector<TableCall> Joined(std::initializer_list<std::vector<TableCall>> parts) {
    std::vector<TableCall> all;
    for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

TEST_F(RecordCallbacks, WriteSOAPStructIsOneTypedRecord) {
    for (bool arrayElement : {false, true}) {
        SCOPED_TRACE(arrayElement ? "array element" : "parameter");
        // SetUp runs once per test, not per round, so without this the second round would also see
        // the first one's calls.
        ResetRecording();
        SOAPStruct record{};
        EXPECT_EQ(WriteSOAPStruct(&record, RecordingFlatWriter(), arrayElement), 0);
        EXPECT_EQ(
            RecordedCalls(),
            Joined({TypedStart("SOAPStruct", arrayElement), SimpleMembers(record), {{13, {Describe("SOAPStruct")}}}}));
    }
}

TEST_F(RecordCallbacks, WriteSOAPStructStructNamesItsNestedRecordVarStruct) {
    for (bool arrayElement : {false, true}) {
        SCOPED_TRACE(arrayElement ? "array element" : "parameter");
        ResetRecording();
        SOAPStruct nested{};
        // The last initialiser is varStruct. As a parameter this record yields 13 calls: 2 + 3 for
        // the outer start and members, 1 naming varStruct, 2 + 3 + 1 for the nested record and 1
        // to close the outer one.
        SOAPStructStruct record{nullptr, 0, 0, &nested};
        EXPECT_EQ(WriteSOAPStructStruct(&record, RecordingFlatWriter(), arrayElement), 0);
        // The nested record asks for its own prefix and type even inside an array element.
        EXPECT_EQ(RecordedCalls(), Joined({TypedStart("SOAPStructStruct", arrayElement),
                                           SimpleMembers(record),
                                           {{11, {Describe("varStruct")}}},
                                           TypedStart("SOAPStruct", false),
                                           SimpleMembers(nested),
                                           {{13, {Describe("SOAPStruct")}}, {13, {Describe("SOAPStructStruct")}}}}));
    }
}

TEST_F(RecordCallbacks, WriteSOAPStructStructWithoutNestedRecordWritesTheOuterOne) {
    // Value-initialising leaves varStruct null, so neither the call naming it nor the nested
    // record's six calls may appear: 6 calls in place of 13.
    SOAPStructStruct record{};
    EXPECT_EQ(WriteSOAPStructStruct(&record, RecordingFlatWriter(), false), 0);
    EXPECT_EQ(
        RecordedCalls(),
        Joined({TypedStart("SOAPStructStruct", false), SimpleMembers(record), {{13, {Describe("SOAPStructStruct")}}}}));
}

TEST_F(RecordCallbacks, WriteSOAPArrayStructWritesItsArrayEvenWhenEmpty) {
    for (bool arrayElement : {false, true}) {
        SCOPED_TRACE(arrayElement ? "array element" : "parameter");
        ResetRecording();
        SOAPArrayStruct record{};
        EXPECT_EQ(WriteSOAPArrayStruct(&record, RecordingFlatWriter(), arrayElement), 0);
        EXPECT_EQ(RecordedCalls(), Joined({TypedStart("SOAPArrayStruct", arrayElement),
                                           SimpleMembers(record),
                                           {{8, {Describe(&record.varArray), "4", Describe("varArray")}},
                                            {13, {Describe("SOAPArrayStruct")}}}}));
    }
}

// Both arguments of each read are null: no name is given, so the order of the three reads has to
// match the order of the members.
const std::vector<TableCall> kUnnamedSimpleMembers{{17, {kNull, kNull}}, {4, {kNull, kNull}}, {14, {kNull, kNull}}};

// A read failing early must not stop the later reads; the status is asked once, at the end.
TEST_F(RecordCallbacks, ReadsTakeEveryMemberByPositionAndReportTheStatus) {
    // Both rounds expect the same calls and the same filled members; a status of 3 changes nothing
    // but the return value.
    for (int32_t status : {0, 3}) {
        SCOPED_TRACE("status " + std::to_string(status));
        SOAPStruct nested{};
        char* elements[2] = {nullptr, nullptr};
        // Must run before each of the three reads: it clears the recorded calls and supplies a
        // fresh strdup, as each record's varString is freed separately and a shared one would be
        // freed twice.
        auto script = [&] {
            ResetRecording();
            ReaderResults& results = ScriptedReaderResults();
            results.string = strdup("read");
            results.integer = 5000;
            results.floating = 1.5f;
            results.object = &nested;
            results.array = Velt_Array{elements, 2};
            results.status = status;
        };

        script();
        SOAPStruct soapStruct{};
        EXPECT_EQ(ReadSOAPStruct(&soapStruct, RecordingFlatReader()), status);
        EXPECT_EQ(RecordedCalls(), Joined({kUnnamedSimpleMembers, {{48, {}}}}));
        EXPECT_STREQ(soapStruct.varString, "read");
        EXPECT_EQ(soapStruct.varInt, 5000);
        EXPECT_EQ(soapStruct.varFloat, 1.5f);
        // Freed by hand, since the record, and below also nested and elements, are on the stack,
        // while a Free callback releases the block it is given.
        std::free(soapStruct.varString);

        script();
        SOAPStructStruct structStruct{};
        EXPECT_EQ(ReadSOAPStructStruct(&structStruct, RecordingFlatReader()), status);
        EXPECT_EQ(RecordedCalls(), Joined({kUnnamedSimpleMembers,
                                           {{3,
                                             {DescribeCallback(ReadSOAPStruct), DescribeCallback(NewSOAPStruct),
                                              DescribeCallback(FreeSOAPStruct), Describe("SOAPStruct"), kTypesNs}},
                                            {48, {}}}}));
        EXPECT_STREQ(structStruct.varString, "read");
        EXPECT_EQ(structStruct.varStruct, &nested);
        std::free(structStruct.varString);

        script();
        SOAPArrayStruct arrayStruct{};
        EXPECT_EQ(ReadSOAPArrayStruct(&arrayStruct, RecordingFlatReader()), status);
        EXPECT_EQ(RecordedCalls(), Joined({kUnnamedSimpleMembers, {{2, {"4", kNull, kNull}}, {48, {}}}}));
        EXPECT_STREQ(arrayStruct.varString, "read");
        // The pointer itself is compared, so the reader's array has to be taken over rather than
        // copied.
        EXPECT_EQ(arrayStruct.varArray.elements, static_cast<void*>(elements));
        EXPECT_EQ(arrayStruct.varArray.count, 2);
        std::free(arrayStruct.varString);
    }
}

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

TEST(RecordBlocks, CreateGivesZeroFilledRecordsOnePerElementOrOne) {
    struct Form {
        bool array;
        int32_t count;
        std::size_t records;
    };
    // The last number is how many records to expect. For a single record the count is ignored, so
    // {false, 3} gives 1; for an array a count of 0 or -1 still gives 1, and 3 gives 3.
    const Form forms[] = {{false, 0, 1}, {false, 3, 1}, {true, 0, 1}, {true, -1, 1}, {true, 1, 1}, {true, 3, 3}};
    for (const RecordType& type : kRecordTypes) {
        for (const Form& form : forms) {
            SCOPED_TRACE(std::string(type.name) + (form.array ? " array, count " : " single, count ") +
                         std::to_string(form.count));
            void* block = type.create(nullptr, form.array, form.count);
            ASSERT_NE(block, nullptr);
            std::size_t bytes = form.records * type.size;
            // This and the null check stop the test before memcmp could read null or past the
            // block. malloc_usable_size may exceed the size asked for, hence at least, not equal.
            ASSERT_GE(malloc_usable_size(block), bytes);
            std::vector<unsigned char> zeros(bytes, 0);
            EXPECT_EQ(std::memcmp(block, zeros.data(), bytes), 0);
            type.release(block, form.array, form.count);
        }
    }
}

TEST(RecordBlocks, FreeOfNullDoesNothing) {
    for (const RecordType& type : kRecordTypes) {
        type.release(nullptr, false, 0);
        type.release(nullptr, true, 3);
    }
}

TEST(RecordBlocks, FreeReleasesTheMembersOfEachRecordOfTheBlock) {
    auto* structs = static_cast<SOAPStruct*>(NewSOAPStruct(nullptr, true, 3));
    for (int i = 0; i < 3; ++i) structs[i].varString = strdup("owned");
    // The count must be the one the block was created with: a smaller one would leave the later
    // strings unfreed.
    FreeSOAPStruct(structs, true, 3);

    auto* structStructs = static_cast<SOAPStructStruct*>(NewSOAPStructStruct(nullptr, true, 2));
    structStructs[0].varString = strdup("owned");
    // Made by NewSOAPStruct because freeing the outer record also releases this block and its
    // string.
    structStructs[0].varStruct = static_cast<SOAPStruct*>(NewSOAPStruct(nullptr, false, 0));
    structStructs[0].varStruct->varString = strdup("owned");
    structStructs[1].varString = strdup("owned");  // varStruct null: only the string goes
    FreeSOAPStructStruct(structStructs, true, 2);
}

TEST(RecordBlocks, FreeOfArrayStructKeepsTheElementStrings) {
    char* strings[2] = {strdup("first"), strdup("second")};
    auto* record = static_cast<SOAPArrayStruct*>(NewSOAPArrayStruct(nullptr, false, 0));
    record->varString = strdup("owned");
    // The pointer array needs a heap block of its own: the free callback releases it with the
    // record, while the strings it points to stay with the test.
    auto** elements = static_cast<char**>(std::malloc(sizeof strings));
    std::memcpy(elements, strings, sizeof strings);
    record->varArray = Velt_Array{elements, 2};
    FreeSOAPArrayStruct(record, false, 0);
    EXPECT_STREQ(strings[0], "first");
    EXPECT_STREQ(strings[1], "second");
    std::free(strings[0]);
    std::free(strings[1]);
}

TEST(RecordBlocks, FreeOfBlockWithCountZeroReleasesOnlyTheBlock) {
    char* kept = strdup("not the block's");
    auto* block = static_cast<SOAPArrayStruct*>(NewSOAPArrayStruct(nullptr, true, 2));
    // With a count of 0 no record's members are visited, so this string must outlive the block;
    // the test frees it below, which would otherwise be a second free.
    block[0].varString = kept;
    FreeSOAPArrayStruct(block, true, 0);
    EXPECT_STREQ(kept, "not the block's");
    std::free(kept);
}

}  // namespace
