/*
 * Reads values, arrays and records out of a reply's tree for both message styles. Derived readers
 * supply Find, Items and ReadRecord, which locate elements and hand records to callbacks; the code
 * here converts the text, allocates the results and cleans up after failures. Read methods return
 * plain values, so a failure shows only in the shared context's error count. That count is how a
 * record learns that one of its fields could not be read.
 */
#include "TreeReader.h"

#include <new>

#include <cstring>
#include <limits>

#include "LexicalForms.h"
#include "Namespaces.h"
#include "ValueCodec.h"

namespace velt {
namespace {

// The type code read by each kind's reader.
constexpr XSDTYPETag kTypeOfInt = SCHEMA_INT, kTypeOfBoolean = SCHEMA_BOOLEAN, kTypeOfUnsignedInt = SCHEMA_UNSIGNEDINT,
                     kTypeOfShort = SCHEMA_SHORT, kTypeOfUnsignedShort = SCHEMA_UNSIGNEDSHORT,
                     kTypeOfByte = SCHEMA_BYTE, kTypeOfUnsignedByte = SCHEMA_UNSIGNEDBYTE, kTypeOfLong = SCHEMA_LONG,
                     kTypeOfInteger = SCHEMA_INTEGER, kTypeOfUnsignedLong = SCHEMA_UNSIGNEDLONG,
                     kTypeOfFloat = SCHEMA_FLOAT, kTypeOfDouble = SCHEMA_DOUBLE, kTypeOfDecimal = SCHEMA_DECIMAL,
                     kTypeOfString = SCHEMA_STRING, kTypeOfAnyURI = SCHEMA_ANYURI, kTypeOfQName = SCHEMA_QNAME,
                     kTypeOfHexBinary = SCHEMA_HEXBINARY, kTypeOfBase64Binary = SCHEMA_BASE64BINARY,
                     kTypeOfDateTime = SCHEMA_DATETIME, kTypeOfDate = SCHEMA_DATE, kTypeOfTime = SCHEMA_TIME,
                     kTypeOfDuration = SCHEMA_DURATION;

}  // namespace

// A namespace counts only when both sides have one. Asked for "id" in urn:a, an element id in
// urn:a or in no namespace matches, but one in urn:b does not.
bool TreeReader::Matches(uint32_t element, const char* name, const char* ns) const {
    if (!name || Tree().LocalName(element) != name) return false;
    std::string_view elementNs = Tree().Namespace(element);
    return !ns || !*ns || elementNs.empty() || elementNs == ns;
}

void TreeReader::AppendChildren(uint32_t parent, std::vector<uint32_t>& children) const {
    for (uint32_t child = Tree().FirstChild(parent); child != XmlTree::kNone; child = Tree().NextSibling(parent, child))
        children.push_back(child);
}

bool TreeReader::IsNil(uint32_t element) const {
    std::string_view nil;
    if (!Tree().FindAttribute(element, "nil", kSchemaInstanceNs, nil)) return false;
    nil = TrimXmlSpace(nil);
    return nil == "true" || nil == "1";
}

// Nil gives a zero value without an error: 0 for numbers, a null pointer for text. A failure
// zeroes the value too, so nothing half-parsed is left to release, and child elements where a
// simple value belongs are a failure.
bool TreeReader::ParseElementValue(uint32_t element, XSDTYPETag type, void* value) {
    if (IsNil(element)) {
        std::memset(value, 0, ValueSize(type));
        return true;
    }
    if (!Tree().HasChildren(element) && ParseValue(type, Tree().Text(element), value)) return true;
    std::memset(value, 0, ValueSize(type));
    Fail();
    return false;
}

template <class Result>
Result TreeReader::ReadValueAs(XSDTYPETag type, const char* name, const char* ns) {
    // The value is filled through a void* and may be cleared with memset, so Result must be plain
    // data of the size ValueSize(type) gives.
    static_assert(std::is_trivially_copyable_v<Result>, "values are plain data");
    Result value{};
    uint32_t element = Find(name, ns, true);
    if (element == XmlTree::kNone)
        Fail();
    else
        ParseElementValue(element, type, &value);
    return value;
}

template <class Result>
Result TreeReader::ReadAttributeValueAs(XSDTYPETag type, const char* name, const char* ns) {
    Result value{};
    std::string_view text;
    // An attribute asked for with a namespace may also come without one, hence the second lookup.
    bool found = m_attributeElement != XmlTree::kNone && name &&
                 (Tree().FindAttribute(m_attributeElement, name, ns && *ns ? ns : nullptr, text) ||
                  (ns && *ns && Tree().FindAttribute(m_attributeElement, name, "", text)));
    if (!found || !ParseValue(type, text, &value)) Fail();
    return value;
}

// Each kind gets an element reader and an attribute reader tied to its type code: Int makes
// ReadInt and ReadAttributeAsInt, both reading SCHEMA_INT.
#define VELT_KIND_READERS(X, Kind, Result)                                                  \
    Result TreeReader::Read##Kind(const char* name, const char* ns) {                       \
        return ReadValueAs<Result>(kTypeOf##Kind, name, ns);                                 \
    }                                                                                       \
    Result TreeReader::ReadAttributeAs##Kind(const char* name, const char* ns) {            \
        return ReadAttributeValueAs<Result>(kTypeOf##Kind, name, ns);                        \
    }
VELT_VALUE_KINDS(VELT_KIND_READERS, )
#undef VELT_KIND_READERS

int32_t TreeReader::HasElement(const char* name, const char* ns) {
    // Looks without consuming, so a read that follows can still find the same element.
    return Find(name, ns, false) != XmlTree::kNone ? 1 : 0;
}

Velt_Array TreeReader::ReadBasicArray(XSDTYPETag type, const char* name, const char* ns) {
    std::vector<uint32_t> items;
    if (ValueSize(type) == 0 || !Items(name, ns, true, items) ||
        items.size() > static_cast<size_t>(std::numeric_limits<int32_t>::max())) {
        Fail();
        return {nullptr, 0};
    }
    // An empty array is a valid result and records no error, unlike the same null block returned
    // after a failure.
    if (items.empty()) return {nullptr, 0};
    void* block = NewBlock(type, items.size(), m_blocks);
    if (!block) {
        Fail();
        return {nullptr, 0};
    }
    char* slot = static_cast<char*>(block);
    for (size_t i = 0; i < items.size(); ++i, slot += ValueSize(type)) {
        if (!ParseElementValue(items[i], type, slot)) {
            // Releases the items before the failed one, which ParseElementValue has already
            // zeroed. If the third of five fails, slots 0 and 1 are released, then the block.
            for (char* filled = static_cast<char*>(block); filled < slot; filled += ValueSize(type))
                ReleaseValue(type, filled);
            DeleteBlock(block, type, m_blocks);
            return {nullptr, 0};
        }
    }
    return {block, static_cast<int32_t>(items.size())};
}

// Memory running out while a record is read fails the record; the caller releases it.
bool TreeReader::FillRecord(void* readFn, void* record, uint32_t element) {
    bool entered = false;
    try {
        // EnterRecord may run out of memory as its list grows; the record was then not entered, so
        // LeaveRecord must not be called.
        entered = readFn && m_context.EnterRecord(element);
    } catch (const std::bad_alloc&) {
    }
    if (!entered) {
        Fail();
        return false;
    }
    // A callback may return 0 although a field failed, as the field readers only count errors.
    // With 2 errors before and 3 after, the record fails whatever the status.
    uint64_t errorsBefore = m_context.Errors();
    int32_t status;
    try {
        status = ReadRecord(readFn, record, element);
    } catch (const std::bad_alloc&) {
        m_context.LeaveRecord();
        Fail();
        return false;
    }
    m_context.LeaveRecord();
    // A callback that fails without a recorded error gets one here, so that enclosing records see
    // the failure too.
    if (status != 0 && m_context.Errors() == errorsBefore) Fail();
    return status == 0 && m_context.Errors() == errorsBefore;
}

void* TreeReader::ReadObject(void* readFn, void* newFn, void* freeFn, const char* name, const char* ns) {
    uint32_t element = Find(name, ns, true);
    if (element == XmlTree::kNone || !newFn) {
        Fail();
        return nullptr;
    }
    // Null without an error means nil; only the error count tells it from a failed read.
    if (IsNil(element)) return nullptr;
    void* record = reinterpret_cast<NewCallback>(newFn)(nullptr, false, 0);
    if (!record) {
        Fail();
        return nullptr;
    }
    if (FillRecord(readFn, record, element)) return record;
    if (freeFn) reinterpret_cast<FreeCallback>(freeFn)(record, false, 0);
    return nullptr;
}

Velt_Array TreeReader::ReadCmplxArray(void* readFn, void* newFn, void* freeFn, void* sizeFn, const char* name,
                                      const char* ns) {
    std::vector<uint32_t> items;
    if (!Items(name, ns, false, items) || items.size() > static_cast<size_t>(std::numeric_limits<int32_t>::max())) {
        Fail();
        return {nullptr, 0};
    }
    if (items.empty()) return {nullptr, 0};
    int32_t count = static_cast<int32_t>(items.size());
    int32_t stride = sizeFn ? reinterpret_cast<SizeCallback>(sizeFn)() : 0;
    // The size is checked before newFn runs, so no block is made that the loop could not step
    // through.
    void* block = stride > 0 && newFn ? reinterpret_cast<NewCallback>(newFn)(nullptr, true, count) : nullptr;
    if (!block) {
        Fail();
        return {nullptr, 0};
    }
    char* record = static_cast<char*>(block);
    for (uint32_t item : items) {
        // A nil item keeps the record as newFn made it and still takes its place, so positions
        // match the message.
        if (!IsNil(item) && !FillRecord(readFn, record, item)) {
            // Frees the whole block with its full count, records not yet reached included, so
            // freeFn must accept them as newFn left them.
            if (freeFn) reinterpret_cast<FreeCallback>(freeFn)(block, true, count);
            return {nullptr, 0};
        }
        record += stride;
    }
    return {block, count};
}

}  // namespace velt
