// How echonest's records are made and released: the create and free callbacks in both
// forms, and destructors that release what the record owns and nothing else. The heap count
// shows a leak or a release of what a record does not own in every build; a wrong release
// form or a double release fails under AddressSanitizer, and mostly in glibc's checks too.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "HeapCounter.h"
#include "SOAPArrayStruct.h"
#include "SOAPStruct.h"
#include "SOAPStructStruct.h"

namespace velt::test {
namespace {

template <typename Record>
struct Callbacks;
template <>
struct Callbacks<SOAPStruct> {
    static constexpr NewCallback create = &NewSOAPStruct;
    static constexpr FreeCallback release = &FreeSOAPStruct;
};
template <>
struct Callbacks<SOAPStructStruct> {
    static constexpr NewCallback create = &NewSOAPStructStruct;
    static constexpr FreeCallback release = &FreeSOAPStructStruct;
};
template <>
struct Callbacks<SOAPArrayStruct> {
    static constexpr NewCallback create = &NewSOAPArrayStruct;
    static constexpr FreeCallback release = &FreeSOAPArrayStruct;
};

void ExpectEmpty(const SOAPStruct& record) { EXPECT_EQ(record.varString, nullptr); }
void ExpectEmpty(const SOAPStructStruct& record) {
    EXPECT_EQ(record.varString, nullptr);
    EXPECT_EQ(record.varStruct, nullptr);
}
void ExpectEmpty(const SOAPArrayStruct& record) {
    EXPECT_EQ(record.varString, nullptr);
    EXPECT_EQ(record.varArray.elements, nullptr);
    EXPECT_EQ(record.varArray.count, 0);
}

template <typename Record>
class RecordLifetime : public ::testing::Test {
protected:
    static Record* Create(void* existing, bool array, int32_t count) {
        return static_cast<Record*>(Callbacks<Record>::create(existing, array, count));
    }
    static void Release(void* record, bool array, int32_t count) { Callbacks<Record>::release(record, array, count); }
};

using RecordTypes = ::testing::Types<SOAPStruct, SOAPStructStruct, SOAPArrayStruct>;
TYPED_TEST_SUITE(RecordLifetime, RecordTypes);

TYPED_TEST(RecordLifetime, CreatesOneRecordUnlessAnArrayOfPositiveCountIsAsked) {
    struct Case {
        bool array;
        int32_t count;
    };
    for (Case request : {Case{false, 1}, Case{false, 3}, Case{true, 0}, Case{true, -1}}) {
        SCOPED_TRACE(::testing::Message() << "array " << request.array << ", count " << request.count);
        const int64_t live = LiveBytesAfter([&] {
            TypeParam* record = this->Create(nullptr, request.array, request.count);
            ASSERT_NE(record, nullptr);
            ExpectEmpty(*record);
            record->varString = strdup("owned by the record");
            // The single form releases only what single new made.
            this->Release(record, false, request.count);
        });
        EXPECT_EQ(live, 0) << "bytes left allocated, or freed that were not the records'";
    }
}

TYPED_TEST(RecordLifetime, CreatesAnArrayOfEmptyRecordsAndReleasesEveryOne) {
    const int64_t live = LiveBytesAfter([&] {
        TypeParam* records = this->Create(nullptr, true, 3);
        ASSERT_NE(records, nullptr);
        for (int i = 0; i < 3; ++i) {
            ExpectEmpty(records[i]);
            records[i].varString = strdup("owned by the record");
        }
        this->Release(records, true, 3);
    });
    EXPECT_EQ(live, 0) << "bytes left allocated, or freed that were not the records'";
}

TYPED_TEST(RecordLifetime, NeverTakesOverAnEarlierArray) {
    const int64_t live = LiveBytesAfter([&] {
        TypeParam* earlier = this->Create(nullptr, true, 2);
        ASSERT_NE(earlier, nullptr);
        earlier[0].varString = strdup("first");
        earlier[1].varString = strdup("second");

        TypeParam* fresh = this->Create(earlier, true, 4);
        ASSERT_NE(fresh, nullptr);
        for (int i = 0; i < 4; ++i) ExpectEmpty(fresh[i]);
        EXPECT_STREQ(earlier[0].varString, "first");
        EXPECT_STREQ(earlier[1].varString, "second");

        this->Release(fresh, true, 4);
        this->Release(earlier, true, 2);
    });
    EXPECT_EQ(live, 0) << "bytes left allocated, or freed that were not the records'";
}

TYPED_TEST(RecordLifetime, FreeOfNullDoesNothing) {
    const int64_t live = LiveBytesAfter([&] {
        this->Release(nullptr, false, 0);
        this->Release(nullptr, true, 3);
    });
    EXPECT_EQ(live, 0) << "bytes left allocated, or freed that were not the records'";
}

TEST(RecordDestructors, SOAPStructStructReleasesTheNestedRecordAndItsString) {
    const int64_t live = LiveBytesAfter([&] {
        auto* record = new SOAPStructStruct;
        record->varString = strdup("outer");
        record->varStruct = new SOAPStruct;
        record->varStruct->varString = strdup("inner");
        FreeSOAPStructStruct(record, false, 0);
    });
    EXPECT_EQ(live, 0) << "bytes left allocated, or freed that were not the records'";
}

TEST(RecordDestructors, SOAPStructStructWithoutNestedRecordReleasesItsString) {
    const int64_t live = LiveBytesAfter([&] {
        auto* record = new SOAPStructStruct;
        record->varString = strdup("outer");
        FreeSOAPStructStruct(record, false, 0);
    });
    EXPECT_EQ(live, 0) << "bytes left allocated, or freed that were not the records'";
}

TEST(RecordDestructors, SOAPArrayStructReleasesTheElementBlockButNotTheStrings) {
    const int64_t live = LiveBytesAfter([&] {
        char* strings[5];
        for (char*& text : strings) text = strdup("not owned by the record");
        {
            SOAPArrayStruct record;
            record.varString = strdup("owned");
            char** block = new char*[5];
            std::memcpy(block, strings, sizeof strings);
            record.varArray = {block, 5};
        }
        // Still ours: releasing them here would be a double free had the record done it.
        for (char* text : strings) {
            EXPECT_STREQ(text, "not owned by the record");
            std::free(text);
        }
    });
    EXPECT_EQ(live, 0) << "bytes left allocated, or freed that were not the records'";
}

TEST(RecordDestructors, EmptyRecordsReleaseNothing) {
    const int64_t live = LiveBytesAfter([&] {
        { SOAPStruct record; }
        { SOAPStructStruct record; }
        { SOAPArrayStruct record; }
    });
    EXPECT_EQ(live, 0) << "bytes left allocated, or freed that were not the records'";
}

}  // namespace
}  // namespace velt::test
