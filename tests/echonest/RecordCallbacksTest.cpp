// The write and read callbacks of echonest's records: exactly what they ask of the
// runtime's writer and reader, and what they store.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "Interop.h"
#include "MessageMocks.h"
#include "SOAPArrayStruct.h"
#include "SOAPStruct.h"
#include "SOAPStructStruct.h"
#include "UntypedCallback.h"

namespace {

using ::testing::InSequence;
using ::testing::IsNull;
using ::testing::Return;
using ::testing::StrEq;
using ::testing::StrictMock;

using Pieces = std::vector<std::string>;

// The three leading members every record writes, after closing the enclosing start tag.
template <typename Record>
void ExpectLeadingMembers(MockWriter& writer, Record& record) {
    EXPECT_CALL(writer, Text(Pieces{">"}));
    EXPECT_CALL(writer, WriteElement(StrEq("varString"), &record.varString, SCHEMA_STRING));
    EXPECT_CALL(writer, WriteElement(StrEq("varInt"), &record.varInt, SCHEMA_INT));
    EXPECT_CALL(writer, WriteElement(StrEq("varFloat"), &record.varFloat, SCHEMA_FLOAT));
}

TEST(WriteCallbacks, SOAPStructWritesItsThreeMembersWhateverTheArrayFlag) {
    for (bool arrayElement : {false, true}) {
        StrictMock<MockWriter> writer;
        SOAPStruct record;  // a null varString is written like any other
        record.varInt = 1;
        record.varFloat = 2.5f;
        {
            InSequence order;
            ExpectLeadingMembers(writer, record);
        }
        EXPECT_EQ(WriteSOAPStruct(&record, &writer, arrayElement), 0);
    }
}

TEST(WriteCallbacks, SOAPStructStructClosesTheNestedStartTagOnce) {
    StrictMock<MockWriter> writer;
    SOAPStructStruct record;
    record.varStruct = new SOAPStruct;
    {
        InSequence order;
        ExpectLeadingMembers(writer, record);
        EXPECT_CALL(writer, Text(Pieces{"<varStruct"}));
        ExpectLeadingMembers(writer, *record.varStruct);
        EXPECT_CALL(writer, Text(Pieces{"</varStruct>"}));
    }
    EXPECT_EQ(WriteSOAPStructStruct(&record, &writer, true), 0);
}

TEST(WriteCallbacks, SOAPStructStructWithoutNestedRecordWritesNoVarStructElement) {
    StrictMock<MockWriter> writer;
    SOAPStructStruct record;
    {
        InSequence order;
        ExpectLeadingMembers(writer, record);
    }
    EXPECT_EQ(WriteSOAPStructStruct(&record, &writer, false), 0);
}

TEST(WriteCallbacks, SOAPArrayStructWritesVarArrayEvenWhenEmpty) {
    StrictMock<MockWriter> writer;
    SOAPArrayStruct record;
    {
        InSequence order;
        ExpectLeadingMembers(writer, record);
        EXPECT_CALL(writer, WriteBasicArray(&record.varArray, SCHEMA_STRING, StrEq("varArray")));
    }
    EXPECT_EQ(WriteSOAPArrayStruct(&record, &writer, false), 0);
}

// Reads of the three leading members, answered with the given values (the string copied,
// as the runtime's strings come from malloc).
void ExpectLeadingReads(MockReader& reader, const char* text, int32_t integer, float real) {
    EXPECT_CALL(reader, ReadString(StrEq("varString"), IsNull())).WillOnce([text](const char*, const char*) {
        return text ? strdup(text) : nullptr;
    });
    EXPECT_CALL(reader, ReadInt(StrEq("varInt"), IsNull())).WillOnce(Return(integer));
    EXPECT_CALL(reader, ReadFloat(StrEq("varFloat"), IsNull())).WillOnce(Return(real));
}

TEST(ReadCallbacks, SOAPStructStoresWhatIsReadWithoutConsultingTheStatus) {
    StrictMock<MockReader> reader;  // ReadStatus is not expected
    {
        InSequence order;
        ExpectLeadingReads(reader, "text", 7, 1.5f);
    }
    SOAPStruct record;
    EXPECT_EQ(ReadSOAPStruct(&record, &reader), 0);
    EXPECT_STREQ(record.varString, "text");
    EXPECT_EQ(record.varInt, 7);
    EXPECT_EQ(record.varFloat, 1.5f);
}

TEST(ReadCallbacks, SOAPStructStructReadsTheNestedRecordInTheTypesNamespace) {
    StrictMock<MockReader> reader;
    auto* nested = new SOAPStruct;
    nested->varString = strdup("inner");
    {
        InSequence order;
        ExpectLeadingReads(reader, "outer", 5000, 2.0f);
        EXPECT_CALL(reader, ReadObject(UntypedCallback(&ReadSOAPStruct), UntypedCallback(&NewSOAPStruct),
                                       UntypedCallback(&FreeSOAPStruct), StrEq("varStruct"), StrEq(INTEROP_TYPES_NS)))
            .WillOnce(Return(nested));
    }
    SOAPStructStruct record;
    EXPECT_EQ(ReadSOAPStructStruct(&record, &reader), 0);
    EXPECT_STREQ(record.varString, "outer");
    EXPECT_EQ(record.varInt, 5000);
    EXPECT_EQ(record.varFloat, 2.0f);
    EXPECT_EQ(record.varStruct, nested);
}

TEST(ReadCallbacks, FailedReadsAreStoredAsReadAndStillReport0) {
    StrictMock<MockReader> reader;
    {
        InSequence order;
        ExpectLeadingReads(reader, nullptr, 0, 0.0f);
        EXPECT_CALL(reader, ReadObject).WillOnce(Return(nullptr));
    }
    SOAPStructStruct record;
    EXPECT_EQ(ReadSOAPStructStruct(&record, &reader), 0);
    EXPECT_EQ(record.varString, nullptr);
    EXPECT_EQ(record.varStruct, nullptr);
}

TEST(ReadCallbacks, SOAPArrayStructTakesTheStringArrayUnchanged) {
    StrictMock<MockReader> reader;
    char first[] = "a";
    char second[] = "b";
    Velt_Array read{new char* [2] { first, second }, 2};
    {
        InSequence order;
        ExpectLeadingReads(reader, "arrays", 3, 4.0f);
        EXPECT_CALL(reader, ReadBasicArray(SCHEMA_STRING, StrEq("varArray"), IsNull())).WillOnce(Return(read));
    }
    SOAPArrayStruct record;
    EXPECT_EQ(ReadSOAPArrayStruct(&record, &reader), 0);
    EXPECT_STREQ(record.varString, "arrays");
    EXPECT_EQ(record.varArray.elements, read.elements);
    EXPECT_EQ(record.varArray.count, 2);
}

}  // namespace
