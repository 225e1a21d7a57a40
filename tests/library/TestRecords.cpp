/*
 * Supplies the callbacks through which the runtime writes, reads, creates, frees and measures
 * three record types, each in the literal and the encoded style. The runtime handles records as
 * void pointers, so each callback casts back to the type it was made for. A read fills zeroed
 * storage from Create, and Free later releases the members and then the block. Literal callbacks
 * work on a MessageReader or MessageWriter, encoded ones on a function table and its instance. The
 * styles also allocate string arrays differently, so a record must be freed with the set that read
 * it.
 */
#include "TestRecords.h"

#include <cstdlib>

#include <velt/FlatBinding.h>

namespace velt::test {
namespace {

// Namespace of the record types in the encoded style. The literal callbacks do not use it.
constexpr const char* kTypes = "http://soapinterop.org/xsd";

// calloc leaves every pointer member null, so Free can also take a record that was only partly
// read. An array of 3 gets one block for three records; a single record, or an array whose count
// is not positive, gets room for one.
template <typename Record>
void* Create(void*, bool array, int32_t count) {
    return std::calloc(array && count > 0 ? static_cast<size_t>(count) : 1, sizeof(Record));
}

// Gives the runtime the distance between two records of an array, which it cannot get from a void
// pointer.
template <typename Record>
int32_t SizeOf() {
    return sizeof(Record);
}

// What each record type owns besides its string, per style: the nested record, or the
// block of the string array (new[] from the object-style reader, malloc from the flat one).
void ReleaseMembers(TestStruct& record, bool) { std::free(record.varString); }

void ReleaseMembers(TestStructStruct& record, bool literal) {
    std::free(record.varString);
    // The members of the nested record go before the record itself, as its string could not be
    // reached afterwards. The pointer is null when no nested record was read.
    if (record.varStruct != nullptr) ReleaseMembers(*record.varStruct, literal);
    std::free(record.varStruct);
}

void ReleaseMembers(TestArrayStruct& record, bool literal) {
    std::free(record.varString);
    auto** strings = static_cast<char**>(record.varArray.elements);
    // The test for null covers a record whose array was never filled.
    for (int32_t i = 0; strings != nullptr && i < record.varArray.count; ++i) std::free(strings[i]);
    // Only the block of pointers depends on the style. The strings in it come from malloc in both,
    // so the loop above serves both.
    if (literal) {
        delete[] strings;
    } else {
        std::free(strings);
    }
}

// Takes a single record or a block from Create. Without `array` the count is ignored and one
// record is released; an array with count 0 loses only its block. A null pointer is accepted and
// nothing happens.
template <typename Record, bool literal>
void Free(void* records, bool array, int32_t count) {
    if (records == nullptr) return;
    auto* first = static_cast<Record*>(records);
    for (int32_t i = 0; i < (array ? count : 1); ++i) ReleaseMembers(first[i], literal);
    std::free(records);
}

// The literal style: the runtime has opened the record's element; the callback closes the
// start tag and writes the members.
template <typename Record>
void WriteLiteralMembers(const Record& record, MessageWriter& out) {
    out.WriteText(">", nullptr);
    // The writer takes pointers that are not const, hence the casts. The string goes in as the
    // address of its pointer, the numbers as their own addresses.
    out.WriteElement("varString", const_cast<char**>(&record.varString), SCHEMA_STRING);
    out.WriteElement("varInt", const_cast<int32_t*>(&record.varInt), SCHEMA_INT);
    out.WriteElement("varFloat", const_cast<float*>(&record.varFloat), SCHEMA_FLOAT);
}

template <typename Record>
void ReadLiteralMembers(Record& record, MessageReader& in) {
    // The record owns the string from here on; ReleaseMembers frees it.
    record.varString = in.ReadString("varString", nullptr);
    record.varInt = in.ReadInt("varInt", nullptr);
    record.varFloat = in.ReadFloat("varFloat", nullptr);
}

int32_t WriteLiteralStruct(void* record, void* writer, bool) {
    WriteLiteralMembers(*static_cast<TestStruct*>(record), *static_cast<MessageWriter*>(writer));
    return 0;
}

// The single reads return values and no error, so the reader is asked for its status after the
// last member. The nested and array readers do the same.
int32_t ReadLiteralStruct(void* record, void* reader) {
    auto& in = *static_cast<MessageReader*>(reader);
    ReadLiteralMembers(*static_cast<TestStruct*>(record), in);
    return in.ReadStatus();
}

int32_t WriteLiteralStructStruct(void* record, void* writer, bool) {
    auto& value = *static_cast<TestStructStruct*>(record);
    auto& out = *static_cast<MessageWriter*>(writer);
    WriteLiteralMembers(value, out);
    // The nested record is written by the plain record's own callback, which closes the start tag
    // of varStruct just as this one closed that of the outer record.
    out.WriteCmplxObject(value.varStruct, reinterpret_cast<void*>(&WriteLiteralStruct), "varStruct", nullptr);
    return 0;
}

int32_t ReadLiteralStructStruct(void* record, void* reader) {
    auto& value = *static_cast<TestStructStruct*>(record);
    auto& in = *static_cast<MessageReader*>(reader);
    ReadLiteralMembers(value, in);
    // Create allocates the nested record with calloc, which fits the std::free in ReleaseMembers.
    // The callbacks given here must be the literal ones, since `in` is passed on to them as a
    // MessageReader.
    value.varStruct = static_cast<TestStruct*>(
        in.ReadObject(reinterpret_cast<void*>(&ReadLiteralStruct), reinterpret_cast<void*>(&Create<TestStruct>),
                      reinterpret_cast<void*>(&Free<TestStruct, true>), "varStruct", nullptr));
    return in.ReadStatus();
}

int32_t WriteLiteralArrayStruct(void* record, void* writer, bool) {
    auto& value = *static_cast<TestArrayStruct*>(record);
    auto& out = *static_cast<MessageWriter*>(writer);
    WriteLiteralMembers(value, out);
    // The array is one more member after the plain ones, and its items are written under the name
    // varArray.
    out.WriteBasicArray(&value.varArray, SCHEMA_STRING, "varArray");
    return 0;
}

int32_t ReadLiteralArrayStruct(void* record, void* reader) {
    auto& value = *static_cast<TestArrayStruct*>(record);
    auto& in = *static_cast<MessageReader*>(reader);
    ReadLiteralMembers(value, in);
    // The record takes over the pointer block and its strings. As the block comes from the
    // object-style reader, it must be released by a Free with `literal` true.
    value.varArray = in.ReadBasicArray(SCHEMA_STRING, "varArray", nullptr);
    return in.ReadStatus();
}

// The encoded style: the callback opens and closes the record's typed element itself.
template <typename Record>
void WriteEncodedMembers(const Record& record, const FlatWriter& out) {
    // The encoded style has no writer object to call: each function comes from the table and gets
    // the instance as its first argument.
    const WriterFunctions& f = *out.table;
    f.WriteElement(out.instance, "varString", const_cast<char**>(&record.varString), SCHEMA_STRING);
    f.WriteElement(out.instance, "varInt", const_cast<int32_t*>(&record.varInt), SCHEMA_INT);
    f.WriteElement(out.instance, "varFloat", const_cast<float*>(&record.varFloat), SCHEMA_FLOAT);
}

template <typename Record>
void ReadEncodedMembers(Record& record, const FlatReader& in) {
    record.varString = in.table->ReadString(in.instance, "varString", nullptr);
    record.varInt = in.table->ReadInt(in.instance, "varInt", nullptr);
    record.varFloat = in.table->ReadFloat(in.instance, "varFloat", nullptr);
}

// Opens an element with a type from kTypes, using the prefix that the writer has for that
// namespace. Each caller must close it with WriteTypedEnd and the same type name.
void WriteTypedStart(const FlatWriter& out, const char* type) {
    out.table->WriteTypedStart(out.instance, type, kTypes, out.table->PrefixFor(out.instance, kTypes));
}

int32_t WriteEncodedStruct(void* record, void* writer, bool) {
    const auto& out = *static_cast<FlatWriter*>(writer);
    WriteTypedStart(out, "SOAPStruct");
    WriteEncodedMembers(*static_cast<TestStruct*>(record), out);
    out.table->WriteTypedEnd(out.instance, "SOAPStruct");
    return 0;
}

int32_t ReadEncodedStruct(void* record, void* reader) {
    const auto& in = *static_cast<FlatReader*>(reader);
    ReadEncodedMembers(*static_cast<TestStruct*>(record), in);
    return in.table->ReadStatus(in.instance);
}

int32_t WriteEncodedStructStruct(void* record, void* writer, bool) {
    auto& value = *static_cast<TestStructStruct*>(record);
    const auto& out = *static_cast<FlatWriter*>(writer);
    WriteTypedStart(out, "SOAPStructStruct");
    WriteEncodedMembers(value, out);
    // Must come right before WriteEncodedStruct, whose first step is a typed start. That start
    // takes the name varStruct; another typed start in between would take it instead.
    out.table->NameNextTypedStart(out.instance, "varStruct");
    // The callback is called directly and also closes the inner element, so the outer end below
    // comes after it and the elements nest properly.
    WriteEncodedStruct(value.varStruct, writer, false);
    out.table->WriteTypedEnd(out.instance, "SOAPStructStruct");
    return 0;
}

int32_t ReadEncodedStructStruct(void* record, void* reader) {
    auto& value = *static_cast<TestStructStruct*>(record);
    const auto& in = *static_cast<FlatReader*>(reader);
    ReadEncodedMembers(value, in);
    // Here the nested record is read with its type namespace, where the literal reader passes
    // null. Free is the encoded variant, to match the callbacks around it.
    value.varStruct = static_cast<TestStruct*>(in.table->ReadObject(
        in.instance, reinterpret_cast<void*>(&ReadEncodedStruct), reinterpret_cast<void*>(&Create<TestStruct>),
        reinterpret_cast<void*>(&Free<TestStruct, false>), "varStruct", kTypes));
    return in.table->ReadStatus(in.instance);
}

int32_t WriteEncodedArrayStruct(void* record, void* writer, bool) {
    auto& value = *static_cast<TestArrayStruct*>(record);
    const auto& out = *static_cast<FlatWriter*>(writer);
    WriteTypedStart(out, "SOAPArrayStruct");
    WriteEncodedMembers(value, out);
    // Written before WriteTypedEnd so that the array lies inside the record's element.
    out.table->WriteBasicArray(out.instance, &value.varArray, SCHEMA_STRING, "varArray");
    out.table->WriteTypedEnd(out.instance, "SOAPArrayStruct");
    return 0;
}

int32_t ReadEncodedArrayStruct(void* record, void* reader) {
    auto& value = *static_cast<TestArrayStruct*>(record);
    const auto& in = *static_cast<FlatReader*>(reader);
    ReadEncodedMembers(value, in);
    value.varArray = in.table->ReadBasicArray(in.instance, SCHEMA_STRING, "varArray", nullptr);
    return in.table->ReadStatus(in.instance);
}

// The parameter types check both functions before the casts to void pointers remove their types.
// `literal` selects only the variant of Free, so it must agree with the style of `write` and
// `read`; the compiler does not check that.
template <typename Record, bool literal>
RecordCallbacks Callbacks(WriteCallback write, ReadCallback read) {
    return {reinterpret_cast<void*>(write), reinterpret_cast<void*>(read), reinterpret_cast<void*>(&Create<Record>),
            reinterpret_cast<void*>(&Free<Record, literal>), reinterpret_cast<void*>(&SizeOf<Record>)};
}

}  // namespace

RecordCallbacks LiteralStruct() { return Callbacks<TestStruct, true>(&WriteLiteralStruct, &ReadLiteralStruct); }
RecordCallbacks LiteralStructStruct() {
    return Callbacks<TestStructStruct, true>(&WriteLiteralStructStruct, &ReadLiteralStructStruct);
}
RecordCallbacks LiteralArrayStruct() {
    return Callbacks<TestArrayStruct, true>(&WriteLiteralArrayStruct, &ReadLiteralArrayStruct);
}
RecordCallbacks EncodedStruct() { return Callbacks<TestStruct, false>(&WriteEncodedStruct, &ReadEncodedStruct); }
RecordCallbacks EncodedStructStruct() {
    return Callbacks<TestStructStruct, false>(&WriteEncodedStructStruct, &ReadEncodedStructStruct);
}
RecordCallbacks EncodedArrayStruct() {
    return Callbacks<TestArrayStruct, false>(&WriteEncodedArrayStruct, &ReadEncodedArrayStruct);
}

// Casts the stored pointer back to its real type before the call. For an array both `array` and
// `count` are needed: two records released without the flag would lose the strings of the first
// only, and then the block.
void Release(const RecordCallbacks& callbacks, void* record, bool array, int32_t count) {
    reinterpret_cast<FreeCallback>(callbacks.release)(record, array, count);
}

}  // namespace velt::test
