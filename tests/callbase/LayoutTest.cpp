// The fixed layouts of the interface, written out here by hand rather than from the
// X-macros that generate them, so that a change of order in those macros shows: every
// entry of the call, writer and reader tables (position, name, adapter, virtual slot) and
// the numbered values of the data model.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <velt/FlatBinding.h>

namespace {

// Gives the integer form in which a handwritten row and a filled table entry can be compared. The
// size assertion keeps out pointers to non-static members, which take two words in this ABI.
template <typename F>
uintptr_t Address(F function) {
    uintptr_t address;
    static_assert(sizeof(function) == sizeof(address));
    std::memcpy(&address, &function, sizeof(address));
    return address;
}

// The vtable slot of a virtual member function. In the Itanium C++ ABI, which gcc and
// clang follow here, a pointer to a virtual member holds 1 + the slot's byte offset.
template <typename M>
std::ptrdiff_t VirtualSlot(M member) {
    // A member pointer is two words here: the function part, then the adjustment of the object
    // pointer. Only the first is used below, but both have to be copied to match the size.
    static_assert(sizeof(member) == 2 * sizeof(std::ptrdiff_t));
    std::ptrdiff_t words[2];
    std::memcpy(words, &member, sizeof(words));
    // An even first word is the address of a non-virtual function. The result -1 matches no table
    // position, so an operation that stops being virtual fails the slot check.
    if ((words[0] & 1) == 0) return -1;
    // With 8-byte pointers slot 3 is stored as 1 + 24 = 25, and (25 - 1) / 8 gives 3 again.
    return (words[0] - 1) / static_cast<std::ptrdiff_t>(sizeof(void*));
}

// One handwritten row beside what the compiler says about the same name. In a correct layout
// position, offset divided by the pointer size, and slot are all the same number.
struct Entry {
    // Typed in by hand, and so the one value here that does not follow a reordering of the
    // operation lists.
    int position;
    const char* name;
    std::size_t offset;   // of the field of that name in the table
    std::ptrdiff_t slot;  // of the virtual operation of that name
    uintptr_t adapter;    // the call table only
};

// CALL_ENTRY(4, Invoke, s_Invoke) gives position 4, the name, the field's offset, its virtual slot
// and the address of s_Invoke. With 8-byte pointers the offset has to be 32 and the slot 4. A
// misspelt or removed operation does not compile.
#define CALL_ENTRY(k, Name, Adapter) \
    Entry { k, #Name, offsetof(CallFunctions, Name), VirtualSlot(&CallBase::Name), Address(&CallBase::Adapter) }

// The expected order of the call table. Rows 12 to 33 read elements and rows 34 to 55 read
// attributes, in the same order of types, so an attribute row lies 22 after its element row:
// GetElementAsInt is 12 and GetAttributeAsInt is 34. Do not generate these rows from the operation
// macros, or a change of order would alter both sides and go unnoticed.
const std::vector<Entry>& CallEntries() {
    // Built once, on the first call. The rows take offsets and adapter addresses from the
    // declarations and not from the filled table, so this may run before s_Initialize.
    static const std::vector<Entry> entries{
        CALL_ENTRY(0, SetSOAPVersion, s_SetSOAPVersion),
        CALL_ENTRY(1, SetTransportProperty, s_SetTransportProperty),
        CALL_ENTRY(2, SetProtocol, s_SetProtocol),
        CALL_ENTRY(3, Initialize, s_InitializeCall),
        CALL_ENTRY(4, Invoke, s_Invoke),
        CALL_ENTRY(5, UnInitialize, s_UnInitialize),
        CALL_ENTRY(6, SetOperation, s_SetOperation),
        CALL_ENTRY(7, SetEndpointURI, s_SetEndpointURI),
        CALL_ENTRY(8, AddCmplxParameter, s_AddCmplxParameter),
        CALL_ENTRY(9, AddCmplxArrayParameter, s_AddCmplxArrayParameter),
        CALL_ENTRY(10, AddBasicArrayParameter, s_AddBasicArrayParameter),
        CALL_ENTRY(11, AddParameter, s_AddParameter),
        CALL_ENTRY(12, GetElementAsInt, s_GetElementAsInt),
        CALL_ENTRY(13, GetElementAsBoolean, s_GetElementAsBoolean),
        CALL_ENTRY(14, GetElementAsUnsignedInt, s_GetElementAsUnsignedInt),
        CALL_ENTRY(15, GetElementAsShort, s_GetElementAsShort),
        CALL_ENTRY(16, GetElementAsUnsignedShort, s_GetElementAsUnsignedShort),
        CALL_ENTRY(17, GetElementAsByte, s_GetElementAsByte),
        CALL_ENTRY(18, GetElementAsUnsignedByte, s_GetElementAsUnsignedByte),
        CALL_ENTRY(19, GetElementAsLong, s_GetElementAsLong),
        CALL_ENTRY(20, GetElementAsInteger, s_GetElementAsInteger),
        CALL_ENTRY(21, GetElementAsUnsignedLong, s_GetElementAsUnsignedLong),
        CALL_ENTRY(22, GetElementAsFloat, s_GetElementAsFloat),
        CALL_ENTRY(23, GetElementAsDouble, s_GetElementAsDouble),
        CALL_ENTRY(24, GetElementAsDecimal, s_GetElementAsDecimal),
        CALL_ENTRY(25, GetElementAsString, s_GetElementAsString),
        CALL_ENTRY(26, GetElementAsAnyURI, s_GetElementAsAnyURI),
        CALL_ENTRY(27, GetElementAsQName, s_GetElementAsQName),
        CALL_ENTRY(28, GetElementAsHexBinary, s_GetElementAsHexBinary),
        CALL_ENTRY(29, GetElementAsBase64Binary, s_GetElementAsBase64Binary),
        CALL_ENTRY(30, GetElementAsDateTime, s_GetElementAsDateTime),
        CALL_ENTRY(31, GetElementAsDate, s_GetElementAsDate),
        CALL_ENTRY(32, GetElementAsTime, s_GetElementAsTime),
        CALL_ENTRY(33, GetElementAsDuration, s_GetElementAsDuration),
        CALL_ENTRY(34, GetAttributeAsInt, s_GetAttributeAsInt),
        CALL_ENTRY(35, GetAttributeAsBoolean, s_GetAttributeAsBoolean),
        CALL_ENTRY(36, GetAttributeAsUnsignedInt, s_GetAttributeAsUnsignedInt),
        CALL_ENTRY(37, GetAttributeAsShort, s_GetAttributeAsShort),
        CALL_ENTRY(38, GetAttributeAsUnsignedShort, s_GetAttributeAsUnsignedShort),
        CALL_ENTRY(39, GetAttributeAsByte, s_GetAttributeAsByte),
        CALL_ENTRY(40, GetAttributeAsUnsignedByte, s_GetAttributeAsUnsignedByte),
        CALL_ENTRY(41, GetAttributeAsLong, s_GetAttributeAsLong),
        CALL_ENTRY(42, GetAttributeAsInteger, s_GetAttributeAsInteger),
        CALL_ENTRY(43, GetAttributeAsUnsignedLong, s_GetAttributeAsUnsignedLong),
        CALL_ENTRY(44, GetAttributeAsFloat, s_GetAttributeAsFloat),
        CALL_ENTRY(45, GetAttributeAsDouble, s_GetAttributeAsDouble),
        CALL_ENTRY(46, GetAttributeAsDecimal, s_GetAttributeAsDecimal),
        CALL_ENTRY(47, GetAttributeAsString, s_GetAttributeAsString),
        CALL_ENTRY(48, GetAttributeAsAnyURI, s_GetAttributeAsAnyURI),
        CALL_ENTRY(49, GetAttributeAsQName, s_GetAttributeAsQName),
        CALL_ENTRY(50, GetAttributeAsHexBinary, s_GetAttributeAsHexBinary),
        CALL_ENTRY(51, GetAttributeAsBase64Binary, s_GetAttributeAsBase64Binary),
        CALL_ENTRY(52, GetAttributeAsDateTime, s_GetAttributeAsDateTime),
        CALL_ENTRY(53, GetAttributeAsDate, s_GetAttributeAsDate),
        CALL_ENTRY(54, GetAttributeAsTime, s_GetAttributeAsTime),
        CALL_ENTRY(55, GetAttributeAsDuration, s_GetAttributeAsDuration),
        CALL_ENTRY(56, GetCmplxObject, s_GetCmplxObject),
        CALL_ENTRY(57, GetCmplxArray, s_GetCmplxArray),
        CALL_ENTRY(58, GetBasicArray, s_GetBasicArray),
        CALL_ENTRY(59, CheckMessage, s_CheckMessage),
    };
    return entries;
}
#undef CALL_ENTRY

// The writer row has 0 for the adapter, because the writer test compares no adapter addresses;
// offset and slot come from the same name, as for the call table.
#define WRITER_ENTRY(k, Name) \
    Entry { k, #Name, offsetof(WriterFunctions, Name), VirtualSlot(&MessageWriter::Name), 0 }

// Read the rows across, three to a line. The 14 entries make a table of 112 bytes with 8-byte
// pointers. WriteText stands at 10 among the others, although its variable arguments set its
// signature apart.
const std::vector<Entry>& WriterEntries() {
    static const std::vector<Entry> entries{
        WRITER_ENTRY(0, WriteStartElement), WRITER_ENTRY(1, PrefixFor),        WRITER_ENTRY(2, WriteEndElement),
        WRITER_ENTRY(3, WriteNil),          WRITER_ENTRY(4, WriteCmplxObject), WRITER_ENTRY(5, WriteCmplxArray),
        WRITER_ENTRY(6, WriteStatus),       WRITER_ENTRY(7, WriteCharacters),  WRITER_ENTRY(8, WriteBasicArray),
        WRITER_ENTRY(9, WriteElement),      WRITER_ENTRY(10, WriteText),       WRITER_ENTRY(11, NameNextTypedStart),
        WRITER_ENTRY(12, WriteTypedStart),  WRITER_ENTRY(13, WriteTypedEnd),
    };
    return entries;
}
#undef WRITER_ENTRY

// Pairs each field of ReaderFunctions with the MessageReader operation of the same name, so the
// flat table and the virtual table are held to one order. The adapter is 0 here as well.
#define READER_ENTRY(k, Name) \
    Entry { k, #Name, offsetof(ReaderFunctions, Name), VirtualSlot(&MessageReader::Name), 0 }

// Positions 0 to 48, so 49 entries. The element readers at 4 to 25 and the attribute readers at 26
// to 47 list the types in the same order, again 22 apart: ReadString is 17 and
// ReadAttributeAsString is 39. ReadStatus closes the table.
const std::vector<Entry>& ReaderEntries() {
    static const std::vector<Entry> entries{
        READER_ENTRY(0, ReadCmplxArray),
        READER_ENTRY(1, HasElement),
        READER_ENTRY(2, ReadBasicArray),
        READER_ENTRY(3, ReadObject),
        READER_ENTRY(4, ReadInt),
        READER_ENTRY(5, ReadBoolean),
        READER_ENTRY(6, ReadUnsignedInt),
        READER_ENTRY(7, ReadShort),
        READER_ENTRY(8, ReadUnsignedShort),
        READER_ENTRY(9, ReadByte),
        READER_ENTRY(10, ReadUnsignedByte),
        READER_ENTRY(11, ReadLong),
        READER_ENTRY(12, ReadInteger),
        READER_ENTRY(13, ReadUnsignedLong),
        READER_ENTRY(14, ReadFloat),
        READER_ENTRY(15, ReadDouble),
        READER_ENTRY(16, ReadDecimal),
        READER_ENTRY(17, ReadString),
        READER_ENTRY(18, ReadAnyURI),
        READER_ENTRY(19, ReadQName),
        READER_ENTRY(20, ReadHexBinary),
        READER_ENTRY(21, ReadBase64Binary),
        READER_ENTRY(22, ReadDateTime),
        READER_ENTRY(23, ReadDate),
        READER_ENTRY(24, ReadTime),
        READER_ENTRY(25, ReadDuration),
        READER_ENTRY(26, ReadAttributeAsInt),
        READER_ENTRY(27, ReadAttributeAsBoolean),
        READER_ENTRY(28, ReadAttributeAsUnsignedInt),
        READER_ENTRY(29, ReadAttributeAsShort),
        READER_ENTRY(30, ReadAttributeAsUnsignedShort),
        READER_ENTRY(31, ReadAttributeAsByte),
        READER_ENTRY(32, ReadAttributeAsUnsignedByte),
        READER_ENTRY(33, ReadAttributeAsLong),
        READER_ENTRY(34, ReadAttributeAsInteger),
        READER_ENTRY(35, ReadAttributeAsUnsignedLong),
        READER_ENTRY(36, ReadAttributeAsFloat),
        READER_ENTRY(37, ReadAttributeAsDouble),
        READER_ENTRY(38, ReadAttributeAsDecimal),
        READER_ENTRY(39, ReadAttributeAsString),
        READER_ENTRY(40, ReadAttributeAsAnyURI),
        READER_ENTRY(41, ReadAttributeAsQName),
        READER_ENTRY(42, ReadAttributeAsHexBinary),
        READER_ENTRY(43, ReadAttributeAsBase64Binary),
        READER_ENTRY(44, ReadAttributeAsDateTime),
        READER_ENTRY(45, ReadAttributeAsDate),
        READER_ENTRY(46, ReadAttributeAsTime),
        READER_ENTRY(47, ReadAttributeAsDuration),
        READER_ENTRY(48, ReadStatus),
    };
    return entries;
}
#undef READER_ENTRY

// Checks a handwritten list against both forms of a table: the struct of function pointers and the
// virtual table. They have to agree because one position number serves for both.
void ExpectLayout(const std::vector<Entry>& entries, std::size_t tableSize) {
    // Without this check a field added at the end of the table would pass, since the loop visits
    // only the rows that are listed.
    EXPECT_EQ(entries.size() * sizeof(void*), tableSize) << "every entry is listed";
    for (std::size_t k = 0; k < entries.size(); ++k) {
        const Entry& entry = entries[k];
        // Looks for a slip in the list before blaming the table. It stops this function at the
        // first wrong row, because the later comparisons would then mean little.
        ASSERT_EQ(entry.position, static_cast<int>(k)) << "the list itself is out of order at " << entry.name;
        // Entry 5 has to lie at byte 40 with 8-byte pointers; a field inserted ahead of it moves
        // it and every later one.
        EXPECT_EQ(entry.offset, k * sizeof(void*)) << entry.name << " is not entry " << k;
        // Slots count from the first virtual function of the class, so a virtual function declared
        // ahead of the operations, even a destructor, shifts them all and fails here.
        EXPECT_EQ(entry.slot, static_cast<std::ptrdiff_t>(k)) << entry.name << " is not virtual operation " << k;
    }
}

TEST(Layout, CallTableHasTheSixtyOperationsInTheirOrder) {
    ExpectLayout(CallEntries(), sizeof(CallFunctions));
    // The adapters can be compared only once the table is filled. Calling this again is harmless,
    // so the test does not depend on which tests ran before it.
    CallBase::s_Initialize();
    // ExpectLayout has covered the shape of the table; this copy is for its contents, read as
    // plain integers so that entries of different function types can be compared in one loop.
    uintptr_t table[60];
    static_assert(sizeof(table) == sizeof(CallBase::ms_VFtable));
    std::memcpy(table, &CallBase::ms_VFtable, sizeof(table));
    for (const Entry& entry : CallEntries())
        EXPECT_EQ(table[entry.position], entry.adapter)
            << "entry " << entry.position << " is not the adapter of " << entry.name;
}

// Compares the types alone: no writer object is made and no table contents are read. The reader
// test below works the same way.
TEST(Layout, WriterTableHasItsOperationsInTheirOrder) { ExpectLayout(WriterEntries(), sizeof(WriterFunctions)); }

TEST(Layout, ReaderTableHasItsOperationsInTheirOrder) { ExpectLayout(ReaderEntries(), sizeof(ReaderFunctions)); }

// The values and record layouts of the data model, which clients compile in.
TEST(Layout, NumberedValuesAreTheFixedOnes) {
    // Holds both sides as int64_t, so that enumerators of different enumerations fit in one array
    // and the name can label a failure.
    struct Value {
        const char* name;
        int64_t actual;
        int64_t expected;
    };
    // The expected numbers are literals, so inserting an enumerator ahead of others shows as a
    // failure for each one it shifts. The schema numbers are not contiguous: SCHEMA_QNAME is 21
    // and SCHEMA_HEXBINARY is 24, and the gap has to stay.
    const Value values[] = {
        {"PROVIDER_FLAT_ENCODED", PROVIDER_FLAT_ENCODED, 1},
        {"PROVIDER_OBJECT_LITERAL", PROVIDER_OBJECT_LITERAL, 4},
        {"PROTOCOL_HTTP", PROTOCOL_HTTP, 1},
        {"TRANSPORT_SOAP_ACTION", TRANSPORT_SOAP_ACTION, 0},
        {"SOAP_V11", SOAP_V11, 0},
        {"SCHEMA_INT", SCHEMA_INT, 2},
        {"SCHEMA_FLOAT", SCHEMA_FLOAT, 3},
        {"SCHEMA_STRING", SCHEMA_STRING, 4},
        {"SCHEMA_LONG", SCHEMA_LONG, 5},
        {"SCHEMA_SHORT", SCHEMA_SHORT, 6},
        {"SCHEMA_BYTE", SCHEMA_BYTE, 7},
        {"SCHEMA_UNSIGNEDLONG", SCHEMA_UNSIGNEDLONG, 8},
        {"SCHEMA_BOOLEAN", SCHEMA_BOOLEAN, 9},
        {"SCHEMA_UNSIGNEDINT", SCHEMA_UNSIGNEDINT, 10},
        {"SCHEMA_UNSIGNEDSHORT", SCHEMA_UNSIGNEDSHORT, 11},
        {"SCHEMA_UNSIGNEDBYTE", SCHEMA_UNSIGNEDBYTE, 12},
        {"SCHEMA_DOUBLE", SCHEMA_DOUBLE, 13},
        {"SCHEMA_DECIMAL", SCHEMA_DECIMAL, 14},
        {"SCHEMA_DURATION", SCHEMA_DURATION, 15},
        {"SCHEMA_DATETIME", SCHEMA_DATETIME, 16},
        {"SCHEMA_TIME", SCHEMA_TIME, 17},
        {"SCHEMA_DATE", SCHEMA_DATE, 18},
        {"SCHEMA_INTEGER", SCHEMA_INTEGER, 19},
        {"SCHEMA_ANYURI", SCHEMA_ANYURI, 20},
        {"SCHEMA_QNAME", SCHEMA_QNAME, 21},
        {"SCHEMA_HEXBINARY", SCHEMA_HEXBINARY, 24},
        {"SCHEMA_BASE64BINARY", SCHEMA_BASE64BINARY, 25},
    };
    // EXPECT and not ASSERT, so that one run reports every value that moved.
    for (const Value& value : values) EXPECT_EQ(value.actual, value.expected) << value.name;

    // The enumerations and the counts are 32 bits wide; pointers come first in the records.
    EXPECT_EQ(sizeof(XSDTYPETag), 4u);
    EXPECT_EQ(sizeof(PROVIDERTYPE), 4u);
    // The boolean is as wide as the other enumerations, not one byte like a C++ bool; a narrower
    // type would change the size of arrays and records that hold it.
    EXPECT_EQ(sizeof(xsd__boolean), 4u);
    EXPECT_EQ(offsetof(Velt_Array, elements), 0u);
    // The count follows the pointer directly: byte 8 with 8-byte pointers, 4 with 4-byte ones.
    // Writing the offset as sizeof(void*) keeps the check valid for both.
    EXPECT_EQ(offsetof(Velt_Array, count), sizeof(void*));
    EXPECT_EQ(offsetof(xsd__hexBinary, data), 0u);
    // The two binary types have the same shape, pointer and then size, but are checked apart
    // because they are separate declarations and could drift.
    EXPECT_EQ(offsetof(xsd__hexBinary, size), sizeof(void*));
    EXPECT_EQ(offsetof(xsd__base64Binary, data), 0u);
    EXPECT_EQ(offsetof(xsd__base64Binary, size), sizeof(void*));
    // The object pointer comes first and the function table second; code that reaches the table
    // through a FlatCall has this offset compiled in, so swapping the fields would make it take
    // the object for the table.
    EXPECT_EQ(offsetof(FlatCall, instance), 0u);
    EXPECT_EQ(offsetof(FlatCall, table), sizeof(void*));
}

}  // namespace
