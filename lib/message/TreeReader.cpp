/*
 * Reads typed values, attributes, arrays and records out of a parsed XML tree. A read checks the
 * time with the context, looks up its element or items, then either converts their text or passes
 * the element to the caller's record callbacks. The context also keeps the error count and the
 * limits on lookups, on memory handed back and on record nesting. A failed read gives a zero or
 * null result and, as a nil element can give the same, only the error count tells the two apart.
 * An array is given back whole or not at all.
 */
#include "message/TreeReader.h"

#include <new>

#include <cstring>
#include <limits>

#include "SoapNamespaces.h"
#include "message/LexicalForms.h"
#include "message/ReasonText.h"
#include "message/ValueCodec.h"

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

// What reading `text` as `type` allocates: a copy of the text at most (strings, and binary
// data, which decodes shorter than its text).
// What a record made by its create callback is taken to hold, beside what is read into it.
constexpr size_t kRecordBytes = 64;

// The figure is charged to the context before the text is parsed. For example, "0AFF" as
// SCHEMA_HEXBINARY counts 5 bytes, four characters and one more; a type that is neither text nor
// binary counts 0.
size_t OwnedBytes(XSDTYPETag type, std::string_view text) {
    return IsTextType(type) || type == SCHEMA_HEXBINARY || type == SCHEMA_BASE64BINARY ? text.size() + 1 : 0;
}

}  // namespace

std::string TreeReader::NameOf(uint32_t element) const {
    return ReasonText(ExpandedName(Tree().LocalName(element), Tree().Namespace(element)));
}

// Only the first failure's reason is kept, and a reader that met one usually fails every
// read after it: the later reasons are not worth writing.
std::string TreeReader::NotFound(const char* what, const char* name, const char* ns) const {
    // Callers pass the result straight to Fail, so an empty reason here still goes with a failure.
    if (m_context.Errors() > 0) return {};
    if (!name) return std::string("no ") + what + " left to read by position";
    std::string reason =
        std::string(what) + " not found: " + ReasonText(ExpandedName(name, ns ? ns : "")) + "; there: ";
    // Keeps the reason short: with ten children it lists eight names and then ", ...".
    constexpr size_t kNamesShown = 8;
    size_t shown = 0;
    if (m_element != XmlTree::kNone) {
        for (uint32_t child = Tree().FirstChild(m_element); child != XmlTree::kNone;
             child = Tree().NextSibling(m_element, child)) {
            if (shown == kNamesShown) {
                reason += ", ...";
                break;
            }
            reason += (shown++ ? ", " : "") + NameOf(child);
        }
    }
    return shown ? reason : reason + "nothing";
}

std::string TreeReader::NotOfType(uint32_t element, XSDTYPETag type) const {
    if (m_context.Errors() > 0) return {};
    const char* typeName = SchemaTypeName(type);
    std::string reason = NameOf(element) + " is not an xsd:" + (typeName ? typeName : "?") + ": ";
    if (Tree().HasChildren(element)) return reason + "it holds elements";
    return reason + "\"" + ReasonText(Tree().Text(element)) + "\"";
}

// A null or empty `ns` matches any namespace, and an element in no namespace matches whatever `ns`
// is asked for. So "a" in "urn:x" accepts an unqualified a, but not an a in "urn:y". A null name
// matches nothing here.
bool TreeReader::Matches(uint32_t element, const char* name, const char* ns) const {
    if (!name || Tree().LocalName(element) != name) return false;
    std::string_view elementNs = Tree().Namespace(element);
    return !ns || !*ns || elementNs.empty() || elementNs == ns;
}

// Adds to `children` without clearing it, so that what the caller has already gathered stays in
// front.
void TreeReader::AppendChildren(uint32_t parent, std::vector<uint32_t>& children) const {
    for (uint32_t child = Tree().FirstChild(parent); child != XmlTree::kNone; child = Tree().NextSibling(parent, child))
        children.push_back(child);
}

// Only "true" and "1" count, in this exact case and after trimming; "false", "0" or "TRUE" leave
// the element an ordinary one.
bool TreeReader::HasNilAttribute(uint32_t element) const {
    std::string_view nil;
    if (!Tree().FindAttribute(element, "nil", kSchemaInstanceNs, nil)) return false;
    nil = TrimXmlSpace(nil);
    return nil == "true" || nil == "1";
}

// Charges `steps` to the time check and then to the lookup budget. On false the search has to
// stop, as one of the two has run out.
bool TreeReader::Look(size_t steps) {
    if (!m_context.InTime(steps)) return false;
    if (m_context.Look(steps)) return true;
    Fail("lookups beyond budget");  // the context names the budget
    return false;
}

// `value` must have room for ValueSize(type) bytes. A nil element succeeds with all of them zero,
// so a nil integer reads as 0. An element that holds other elements has no simple value and fails.
bool TreeReader::ParseElementValue(uint32_t element, XSDTYPETag type, void* value) {
    if (IsNil(element)) {
        std::memset(value, 0, ValueSize(type));
        return true;
    }
    if (!Tree().HasChildren(element)) {
        const std::string_view text = Tree().Text(element);
        // The memory is charged first, so that text beyond the limit is refused before anything is
        // allocated for it.
        if (m_context.HandBack(OwnedBytes(type, text)) && ParseValue(type, text, value)) return true;
    }
    return NoValue(element, type, value);
}

// The counterpart of ParseElementValue for text types, storing the pointer directly. Null with a
// true result means nil; a null from ParseText is a failure. `type` must be one whose value is a
// char*, since NoValue clears ValueSize(type) bytes at `value`.
inline bool TreeReader::ParseTextItem(uint32_t element, XSDTYPETag type, char*& value) {
    if (IsNil(element)) {
        value = nullptr;
        return true;
    }
    if (!Tree().HasChildren(element)) {
        const std::string_view text = Tree().Text(element);
        if (m_context.HandBack(OwnedBytes(type, text)) && (value = ParseText(type, text))) return true;
    }
    return NoValue(element, type, &value);
}

// Apart from ParseElementValue, which is on the path of every item of an array, so that
// making the reason costs that path nothing.
bool TreeReader::NoValue(uint32_t element, XSDTYPETag type, void* value) {
    // Clears whatever a failed parse may have left, so that the caller sees zero or null.
    std::memset(value, 0, ValueSize(type));
    Fail(NotOfType(element, type));
    return false;
}

// `Result` must be as large as ValueSize(type), because the value is written through its address
// by type code alone. It starts out zeroed, which is what a missing element or a passed deadline
// returns.
template <class Result>
Result TreeReader::ReadValueAs(XSDTYPETag type, const char* name, const char* ns) {
    static_assert(std::is_trivially_copyable_v<Result>, "values are plain data");
    Result value{};
    if (!m_context.InTime()) return value;
    uint32_t element = Find(name, ns, true, {Wanted::Shape::Value, type});
    if (element == XmlTree::kNone)
        Fail(NotFound("result element", name, ns));
    else
        ParseElementValue(element, type, &value);
    return value;
}

// Fails when there is no current attribute element, when `name` is null, or when the text does not
// parse as `type`.
template <class Result>
Result TreeReader::ReadAttributeValueAs(XSDTYPETag type, const char* name, const char* ns) {
    Result value{};
    if (!m_context.InTime()) return value;
    std::string_view text;
    // An attribute written without a prefix is in no namespace, even on a qualified element. So
    // when a namespace is given and finds nothing, the name is tried again with none.
    bool found = m_attributeElement != XmlTree::kNone && name &&
                 (Tree().FindAttribute(m_attributeElement, name, ns && *ns ? ns : nullptr, text) ||
                  (ns && *ns && Tree().FindAttribute(m_attributeElement, name, "", text)));
    if (!found)
        Fail(NotFound("attribute", name, ns));
    else if (!m_context.HandBack(OwnedBytes(type, text)) || !ParseValue(type, text, &value))
        Fail("attribute " + ReasonText(name) + " is not of its type: \"" + ReasonText(text) + "\"");
    return value;
}

// Defines two methods for each kind in the list: Int, for example, gives ReadInt and
// ReadAttributeAsInt, both reading as kTypeOfInt. A kind added to the list therefore needs a
// kTypeOf constant of the same name above.
#define VELT_KIND_READERS(X, Kind, Result)                                       \
    Result TreeReader::Read##Kind(const char* name, const char* ns) {            \
        return ReadValueAs<Result>(kTypeOf##Kind, name, ns);                     \
    }                                                                            \
    Result TreeReader::ReadAttributeAs##Kind(const char* name, const char* ns) { \
        return ReadAttributeValueAs<Result>(kTypeOf##Kind, name, ns);            \
    }
VELT_VALUE_KINDS(VELT_KIND_READERS, )
#undef VELT_KIND_READERS

int32_t TreeReader::HasElement(const char* name, const char* ns) {
    // A missing element is an answer here, not a failure, so no reason is recorded for it. A
    // passed deadline also gives 0.
    return m_context.InTime() && Find(name, ns, false, {}) != XmlTree::kNone ? 1 : 0;
}

// An array without items gives a null block and a count of 0 without failing. The count has to fit
// the int32_t of Velt_Array, so a larger one is refused.
Velt_Array TreeReader::ReadBasicArray(XSDTYPETag type, const char* name, const char* ns) {
    std::vector<uint32_t> items;
    if (!m_context.InTime()) return {nullptr, 0};
    if (ValueSize(type) == 0 || !Items(name, ns, true, items) ||
        items.size() > static_cast<size_t>(std::numeric_limits<int32_t>::max())) {
        Fail(ValueSize(type) == 0 ? "array of an unknown type" : NotFound("array", name, ns));
        return {nullptr, 0};
    }
    if (items.empty()) return {nullptr, 0};
    // This charges the slots alone: three items of 4 bytes count 12. The text or binary data they
    // point to is charged item by item as it is parsed.
    void* block = m_context.HandBack(items.size() * ValueSize(type)) ? NewBlock(type, items.size(), m_blocks) : nullptr;
    if (!block) {
        Fail("out of memory");
        return {nullptr, 0};
    }
    const size_t stride = ValueSize(type);
    const bool text = IsTextType(type);
    char* slot = static_cast<char*>(block);
    for (size_t i = 0; i < items.size(); ++i, slot += stride) {
        // The time is checked for each item, so that a long array stops soon after the deadline.
        const bool read = m_context.InTime() &&
                          (text ? ParseTextItem(items[i], type, *reinterpret_cast<char**>(slot))
                                : ParseElementValue(items[i], type, slot));
        if (!read) {
            // Only the slots before the failing one hold finished values. If items[2] fails, slots
            // 0 and 1 are released and then the block, with the same m_blocks it was made with.
            for (char* filled = static_cast<char*>(block); filled < slot; filled += stride) ReleaseValue(type, filled);
            DeleteBlock(block, type, m_blocks);
            return {nullptr, 0};
        }
    }
    return {block, static_cast<int32_t>(items.size())};
}

// Memory running out while a record is read fails the record; the caller releases it.
bool TreeReader::FillRecord(void* readFn, void* record, uint32_t element) {
    // This block is separate from the next because LeaveRecord may run only after EnterRecord has
    // succeeded; a failure in here must not call it.
    try {
        if (!readFn) {
            Fail("record " + NameOf(element) + " asked for without a read callback");
            return false;
        }
        if (!m_context.EnterRecord(element)) {
            Fail("record " + NameOf(element) + " is part of a reference cycle, nested too deep or read too often");
            return false;
        }
    } catch (const std::bad_alloc&) {
        Fail(kOutOfMemory);
        return false;
    }
    // Compared after the callback, so that a read that failed inside it fails the record even if
    // the callback ignored that and returned 0.
    uint64_t errorsBefore = m_context.Errors();
    int32_t status;
    try {
        status = ReadRecord(readFn, record, element);
    } catch (const std::bad_alloc&) {
        // Leaves the record on this path too, or the context would go on counting it as open.
        m_context.LeaveRecord();
        Fail(kOutOfMemory);
        return false;
    }
    m_context.LeaveRecord();
    // A callback can return nonzero though its reads all worked; this records an error for that
    // case, so that the failure does not go unseen.
    if (status != 0 && m_context.Errors() == errorsBefore)
        Fail("the read callback of record " + NameOf(element) + " reported failure");
    return status == 0 && m_context.Errors() == errorsBefore;
}

// The caller owns the record returned. A nil element gives null without an error, and the create
// callback is not called for it.
void* TreeReader::ReadObject(void* readFn, void* newFn, void* freeFn, const char* name, const char* ns) {
    if (!m_context.InTime()) return nullptr;
    uint32_t element = Find(name, ns, true, {Wanted::Shape::Record});
    if (element == XmlTree::kNone || !newFn) {
        Fail(element == XmlTree::kNone ? NotFound("record", name, ns) : "record asked for without a create callback");
        return nullptr;
    }
    if (IsNil(element)) return nullptr;
    // The record's real size is not known here, so the fixed kRecordBytes is charged in its place.
    void* record = m_context.HandBack(kRecordBytes) ? reinterpret_cast<NewCallback>(newFn)(nullptr, false, 0) : nullptr;
    if (!record) {
        Fail("the create callback of record " + NameOf(element) + " gave no record");
        return nullptr;
    }
    if (FillRecord(readFn, record, element)) return record;
    // The arguments match those of the create call: a single record, not an array.
    if (freeFn) reinterpret_cast<FreeCallback>(freeFn)(record, false, 0);
    return nullptr;
}

Velt_Array TreeReader::ReadCmplxArray(void* readFn, void* newFn, void* freeFn, void* sizeFn, const char* name,
                                      const char* ns) {
    std::vector<uint32_t> items;
    if (!m_context.InTime()) return {nullptr, 0};
    if (!Items(name, ns, false, items) || items.size() > static_cast<size_t>(std::numeric_limits<int32_t>::max())) {
        Fail(NotFound("record array", name, ns));
        return {nullptr, 0};
    }
    if (items.empty()) return {nullptr, 0};
    int32_t count = static_cast<int32_t>(items.size());
    // The records' type is unknown here, so the size callback supplies the distance between them.
    // It must match the layout of the block the create callback makes.
    int32_t stride = sizeFn ? reinterpret_cast<SizeCallback>(sizeFn)() : 0;
    // With a stride of 24 and 10 items, 240 bytes are charged and the callback is asked for an
    // array of 10.
    void* block = stride > 0 && newFn && m_context.HandBack(static_cast<size_t>(count) * static_cast<size_t>(stride))
                      ? reinterpret_cast<NewCallback>(newFn)(nullptr, true, count)
                      : nullptr;
    if (!block) {
        Fail(stride > 0 && newFn ? "the create callback of a record array gave no records"
                                 : "record array asked for without its size or create callback");
        return {nullptr, 0};
    }
    char* record = static_cast<char*>(block);
    for (uint32_t item : items) {
        // A nil item is not read: its record stays as the create callback made it and keeps its
        // place, so that positions still match the items.
        if (!m_context.InTime() || (!IsNil(item) && !FillRecord(readFn, record, item))) {
            // Releases the whole block, including records not yet read, so the create callback
            // must leave every record in a state the free callback can take.
            if (freeFn) reinterpret_cast<FreeCallback>(freeFn)(block, true, count);
            return {nullptr, 0};
        }
        record += stride;
    }
    return {block, count};
}

}  // namespace velt
