// The SOAPStruct callbacks over a mock writer and reader, and its creation and release
// forms. The heap count shows that the creation and release forms leave nothing allocated
// and free nothing else, in every build.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <velt/MessageReader.h>
#include <velt/MessageWriter.h>
#include "HeapCounter.h"
#include "SOAPStruct.h"

namespace velt::test {
namespace {

using ::testing::ElementsAre;
using ::testing::InSequence;
using ::testing::IsNull;
using ::testing::Return;
using ::testing::StrEq;
using ::testing::StrictMock;

#define VELT_MOCK_OPERATION(Result, Name, Params, Args) MOCK_METHOD(Result, Name, Params, (override));

class MockWriter : public MessageWriter {
public:
    VELT_WRITER_OPERATIONS_BEFORE_TEXT(VELT_MOCK_OPERATION)
    VELT_WRITER_OPERATIONS_AFTER_TEXT(VELT_MOCK_OPERATION)

    // WriteText takes a list of pieces, which a mock method cannot; it hands them on as one.
    MOCK_METHOD(void, Text, (std::vector<std::string> pieces));
    void WriteText(const char* piece, ...) override {
        std::vector<std::string> pieces;
        va_list rest;
        va_start(rest, piece);
        for (const char* next = piece; next; next = va_arg(rest, const char*)) pieces.emplace_back(next);
        va_end(rest);
        Text(pieces);
    }
};

class MockReader : public MessageReader {
public:
    VELT_READER_OPERATIONS(VELT_MOCK_OPERATION)
};

#undef VELT_MOCK_OPERATION

SOAPStruct* Records(void* array) { return static_cast<SOAPStruct*>(array); }

TEST(WriteSOAPStruct, ClosesTheStartTagAndWritesTheThreeMembersInOrder) {
    for (const char* text : {"some text", static_cast<const char*>(nullptr)}) {
        SCOPED_TRACE(text ? text : "null varString");
        SOAPStruct record;
        record.varString = text ? strdup(text) : nullptr;
        record.varInt = 5000;
        record.varFloat = 1.5f;

        StrictMock<MockWriter> writer;
        InSequence sequence;
        EXPECT_CALL(writer, Text(ElementsAre(">")));
        EXPECT_CALL(writer, WriteElement(StrEq("varString"), &record.varString, SCHEMA_STRING));
        EXPECT_CALL(writer, WriteElement(StrEq("varInt"), &record.varInt, SCHEMA_INT));
        EXPECT_CALL(writer, WriteElement(StrEq("varFloat"), &record.varFloat, SCHEMA_FLOAT));
        EXPECT_EQ(WriteSOAPStruct(&record, static_cast<MessageWriter*>(&writer), false), 0);
    }
}

TEST(ReadSOAPStruct, ReadsAllThreeMembersAndPassesTheStatusThrough) {
    struct Case {
        const char* text;  // what ReadString gives; null as for a missing member
        int32_t status;
    };
    for (Case c : {Case{"read text", 0}, Case{nullptr, 5}}) {
        SCOPED_TRACE(c.status);
        StrictMock<MockReader> reader;
        InSequence sequence;
        EXPECT_CALL(reader, ReadString(StrEq("varString"), IsNull())).WillOnce([&c](const char*, const char*) {
            return c.text ? strdup(c.text) : nullptr;
        });
        EXPECT_CALL(reader, ReadInt(StrEq("varInt"), IsNull())).WillOnce(Return(77));
        EXPECT_CALL(reader, ReadFloat(StrEq("varFloat"), IsNull())).WillOnce(Return(2.5f));
        EXPECT_CALL(reader, ReadStatus()).WillOnce(Return(c.status));

        SOAPStruct record;
        EXPECT_EQ(ReadSOAPStruct(&record, static_cast<MessageReader*>(&reader)), c.status);
        if (c.text)
            EXPECT_STREQ(record.varString, c.text);
        else
            EXPECT_EQ(record.varString, nullptr);
        EXPECT_EQ(record.varInt, 77);
        EXPECT_EQ(record.varFloat, 2.5f);
    }
}

TEST(NewSOAPStruct, MakesARecordArrayOfTheCount) {
    const int64_t live = LiveBytesAfter([&] {
        SOAPStruct* records = Records(NewSOAPStruct(nullptr, true, 3));
        ASSERT_NE(records, nullptr);
        for (int i = 0; i < 3; ++i) EXPECT_EQ(records[i].varString, nullptr);
        EXPECT_EQ(SizeofSOAPStruct(), reinterpret_cast<char*>(&records[1]) - reinterpret_cast<char*>(&records[0]));
        FreeSOAPStruct(records, true, 3);
    });
    EXPECT_EQ(live, 0) << "bytes left allocated, or freed that were not the records'";
}

TEST(NewSOAPStruct, MakesOneRecordWithoutTheArrayFlagOrACount) {
    SOAPStruct* existing = Records(NewSOAPStruct(nullptr, true, 2));
    existing[0].varString = strdup("kept");
    struct Case {
        void* existing;
        bool array;
        int32_t count;
    };
    for (Case c : {Case{existing, false, 7}, Case{nullptr, true, 0}}) {
        SCOPED_TRACE(c.count);
        const int64_t live = LiveBytesAfter([&] {
            SOAPStruct* record = Records(NewSOAPStruct(c.existing, c.array, c.count));
            ASSERT_NE(record, nullptr);
            EXPECT_EQ(record->varString, nullptr);
            FreeSOAPStruct(record, false, 0);
        });
        EXPECT_EQ(live, 0) << "bytes left allocated, or freed that were not the records'";
    }
    // An existing array passed for one record is left alone.
    EXPECT_STREQ(existing[0].varString, "kept");
    FreeSOAPStruct(existing, true, 2);
}

TEST(NewSOAPStruct, GrowingMovesTheRecordsWithTheirStrings) {
    const int64_t live = LiveBytesAfter([&] {
        SOAPStruct* old = Records(NewSOAPStruct(nullptr, true, 2));
        ASSERT_NE(old, nullptr);
        char* strings[] = {strdup("first"), strdup("second")};
        for (int i = 0; i < 2; ++i) {
            old[i].varString = strings[i];
            old[i].varInt = i + 10;
            old[i].varFloat = static_cast<float>(i) + 0.5f;
        }

        SOAPStruct* grown = Records(NewSOAPStruct(old, true, 4));
        ASSERT_NE(grown, nullptr);
        for (int i = 0; i < 2; ++i) {
            EXPECT_EQ(grown[i].varString, strings[i]);
            EXPECT_STREQ(grown[i].varString, i == 0 ? "first" : "second");  // still allocated
            EXPECT_EQ(grown[i].varInt, i + 10);
            EXPECT_EQ(grown[i].varFloat, static_cast<float>(i) + 0.5f);
        }
        EXPECT_EQ(grown[2].varString, nullptr);
        EXPECT_EQ(grown[3].varString, nullptr);
        FreeSOAPStruct(grown, true, 4);
    });
    EXPECT_EQ(live, 0) << "bytes left allocated, or freed that were not the records'";
}

TEST(FreeSOAPStruct, ReleasesRecordsWithTheirStringsAndIgnoresNull) {
    const int64_t live = LiveBytesAfter([&] {
        SOAPStruct* records = Records(NewSOAPStruct(nullptr, true, 2));
        records[0].varString = strdup("zero");
        records[1].varString = strdup("one");
        FreeSOAPStruct(records, true, 2);

        SOAPStruct* record = Records(NewSOAPStruct(nullptr, false, 0));
        record->varString = strdup("single");
        FreeSOAPStruct(record, false, 0);

        FreeSOAPStruct(nullptr, true, 0);
        FreeSOAPStruct(nullptr, false, 0);
    });
    EXPECT_EQ(live, 0) << "bytes left allocated, or freed that were not the records'";
}

}  // namespace
}  // namespace velt::test
