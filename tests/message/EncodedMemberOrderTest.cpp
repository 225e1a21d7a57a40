// Encoded records whose members come in any order, as toolkits that serialise a struct from a
// hash table send them: a read without a name takes the next unread member, unless its
// xsi:type is of another kind and a later unread member carries the kind asked for.
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include <velt/FlatBinding.h>
#include "message/Reply.h"

namespace velt {
namespace {

// Builds rpc/encoded replies from a list of members, parses them and reads the members back
// through calls that pass no element name. The record callbacks reach the reader through
// FlatReader's function table and fill a Member, which owns its strings, array and nested record
// until FreeMember releases them. The first test wraps the members in one record and reads it with
// ReadObject; the second reads them straight from the results. Both finish with ReadStatus, which
// tells a value that was read from a default left by a failed read.
std::unique_ptr<Reply> ParseResults(const std::string& results) {
    std::string text =
        "<SOAP-ENV:Envelope xmlns:SOAP-ENV='http://schemas.xmlsoap.org/soap/envelope/'"
        " xmlns:SOAP-ENC='http://schemas.xmlsoap.org/soap/encoding/'"
        " xmlns:xsd='http://www.w3.org/2001/XMLSchema' xmlns:xsi='http://www.w3.org/2001/XMLSchema-instance'"
        " xmlns:ns2='http://soapinterop.org/xsd'><SOAP-ENV:Body>"
        "<m:r xmlns:m='http://soapinterop.org/'>" +
        results + "</m:r></SOAP-ENV:Body></SOAP-ENV:Envelope>";
    return Reply::Parse(PROVIDER_FLAT_ENCODED, text.data(), text.size());
}

// The members of the interop records, read as the flat client reads them: without names.
struct Member {
    char* varString = nullptr;
    int32_t varInt = 0;
    float varFloat = 0;
    Member* varStruct = nullptr;
    Velt_Array varArray{nullptr, 0};
};

void* NewMember(void*, bool, int32_t) { return new Member(); }
// Releases a record with all it owns, going down into a nested record by calling itself. Strings
// and the array block are released with free, but the record came from new in NewMember and needs
// delete. Members that were not read are null with count 0, which free and the loop accept.
void FreeMember(void* record, bool, int32_t) {
    Member* member = static_cast<Member*>(record);
    std::free(member->varString);
    if (member->varStruct) FreeMember(member->varStruct, false, 0);
    char** strings = static_cast<char**>(member->varArray.elements);
    for (int32_t i = 0; i < member->varArray.count; ++i) std::free(strings[i]);
    std::free(strings);
    delete member;
}

// Asks for string, int and float in this fixed order, whatever order the reply has. For the
// reversed case, ReadString passes over the float and the int because both carry another type,
// ReadInt then passes over the float, and ReadFloat takes the one member left.
int32_t ReadSimple(void* record, void* reader) {
    Member* member = static_cast<Member*>(record);
    FlatReader* r = static_cast<FlatReader*>(reader);
    member->varString = r->table->ReadString(r->instance, nullptr, nullptr);
    member->varInt = r->table->ReadInt(r->instance, nullptr, nullptr);
    member->varFloat = r->table->ReadFloat(r->instance, nullptr, nullptr);
    return r->table->ReadStatus(r->instance);
}
int32_t ReadNested(void* record, void* reader) {
    // The status returned here is dropped; the ReadStatus at the end of this callback is what the
    // reader gets.
    ReadSimple(record, reader);
    FlatReader* r = static_cast<FlatReader*>(reader);
    // The nested record is read last, so when it comes first in the reply the three simple reads
    // must pass over it whole and not take members from inside it.
    static_cast<Member*>(record)->varStruct = static_cast<Member*>(
        r->table->ReadObject(r->instance, reinterpret_cast<void*>(&ReadSimple), reinterpret_cast<void*>(&NewMember),
                             reinterpret_cast<void*>(&FreeMember), nullptr, nullptr));
    return r->table->ReadStatus(r->instance);
}
int32_t ReadWithArray(void* record, void* reader) {
    ReadSimple(record, reader);
    FlatReader* r = static_cast<FlatReader*>(reader);
    // The elements are char pointers in one block, and both levels now belong to the record, as
    // FreeMember expects.
    static_cast<Member*>(record)->varArray = r->table->ReadBasicArray(r->instance, SCHEMA_STRING, nullptr, nullptr);
    return r->table->ReadStatus(r->instance);
}

const std::string kString = "<varString xsi:type='xsd:string'>text</varString>";
const std::string kInt = "<varInt xsi:type='xsd:int'>42</varInt>";
const std::string kFloat = "<varFloat xsi:type='xsd:float'>2.5</varFloat>";
// The inner order is float, string, int, so the nested read has to pick by type too. The string
// and the int differ from the outer ones, which exposes a read that took a member from the wrong
// level.
const std::string kStruct = "<varStruct xsi:type='ns2:SOAPStruct'>" + kFloat +
                            "<varString xsi:type='xsd:string'>"
                            "inner</varString><varInt xsi:type='xsd:int'>7</varInt></varStruct>";
const std::string kArray =
    "<varArray xsi:type='SOAP-ENC:Array' SOAP-ENC:arrayType='xsd:string[2]'>"
    "<item xsi:type='xsd:string'>a</item><item xsi:type='xsd:string'>b</item></varArray>";

TEST(EncodedMemberOrder, TypedMembersInAnyOrderAreEachReadAsTheirKind) {
    struct Case {
        const char* what;
        std::string members;
        ReadCallback read;
    };
    const Case cases[] = {
        {"in order", kString + kInt + kFloat, &ReadSimple},
        {"reversed", kFloat + kInt + kString, &ReadSimple},
        {"string last", kInt + kFloat + kString, &ReadSimple},
        {"nested record first, its members shuffled too", kStruct + kFloat + kString + kInt, &ReadNested},
        {"nested record between", kInt + kStruct + kString + kFloat, &ReadNested},
        {"array first", kArray + kInt + kFloat + kString, &ReadWithArray},
        {"array between", kFloat + kArray + kString + kInt, &ReadWithArray},
    };
    for (const Case& c : cases) {
        auto reply = ParseResults("<return xsi:type='ns2:SOAPStruct'>" + c.members + "</return>");
        ASSERT_EQ(reply->CheckMessage("r", nullptr), 0) << c.what;
        Member* member = static_cast<Member*>(
            reply->Results().ReadObject(reinterpret_cast<void*>(c.read), reinterpret_cast<void*>(&NewMember),
                                        reinterpret_cast<void*>(&FreeMember), nullptr, nullptr));
        ASSERT_NE(member, nullptr) << c.what;
        EXPECT_STREQ(member->varString, "text") << c.what;
        EXPECT_EQ(member->varInt, 42) << c.what;
        EXPECT_EQ(member->varFloat, 2.5f) << c.what;
        if (c.read == &ReadNested) {
            ASSERT_NE(member->varStruct, nullptr) << c.what;
            EXPECT_STREQ(member->varStruct->varString, "inner") << c.what;
            EXPECT_EQ(member->varStruct->varInt, 7) << c.what;
            EXPECT_EQ(member->varStruct->varFloat, 2.5f) << c.what;
        }
        if (c.read == &ReadWithArray) {
            ASSERT_EQ(member->varArray.count, 2) << c.what;
            EXPECT_STREQ(static_cast<char**>(member->varArray.elements)[1], "b") << c.what;
        }
        // Zero shows that no read failed on the way, which the values alone would not prove.
        EXPECT_EQ(reply->Results().ReadStatus(), 0) << c.what;
        FreeMember(member, false, 0);
    }
}

// Read straight from the results, whose children are the members.
TEST(EncodedMemberOrder, WithoutTypesOrWithoutAMatchTheOrderStands) {
    struct Case {
        const char* what;
        std::string members;
        const char* varString;
        int32_t varInt;
        float varFloat;
        bool ok;
    };
    // In the second case ReadString takes the untyped 9, ReadInt passes over the typed string and
    // takes 4, and ReadFloat is left with the text s, which gives 0 and a failed status. In the
    // third no member is typed as a string, so ReadString takes the int 5 as text and the other
    // two follow by position.
    const Case cases[] = {
        {"untyped: by position", "<varFloat>1</varFloat><varInt>2</varInt><varString>3</varString>", "1", 2, 3, true},
        {"an untyped next member is taken", "<a>9</a><b xsi:type='xsd:string'>s</b><c xsi:type='xsd:int'>4</c>", "9", 4,
         0, false},
        {"no later member of the kind: the next is taken", "<a xsi:type='xsd:int'>5</a><b>6</b><c>7.5</c>", "5", 6,
         7.5f, true},
        {"a mistyped next member is read as asked, and fails",
         "<a xsi:type='xsd:string'>x</a><b xsi:type='xsd:string'>y</b><c xsi:type='xsd:float'>1</c>", "x", 0, 1, false},
    };
    for (const Case& c : cases) {
        auto reply = ParseResults(c.members);
        MessageReader& results = reply->Results();
        // The three reads must run in this order, since each one takes a member away from those
        // that follow.
        char* varString = results.ReadString(nullptr, nullptr);
        EXPECT_STREQ(varString, c.varString) << c.what;
        EXPECT_EQ(results.ReadInt(nullptr, nullptr), c.varInt) << c.what;
        EXPECT_EQ(results.ReadFloat(nullptr, nullptr), c.varFloat) << c.what;
        EXPECT_EQ(results.ReadStatus() == 0, c.ok) << c.what;
        std::free(varString);
    }
}

}  // namespace
}  // namespace velt
