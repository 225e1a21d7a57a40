/*
 * Appends the elements of a message body to m_out, checking names, text and nesting as it goes.
 * Public calls check their arguments and Writable(), then hand over to the Append helpers, which
 * do the actual output. Opening, closing and raw markup are also reported to m_structure, which
 * knows the element to close next. Errors are sticky: Fail() sets the state that Writable() tests,
 * so later calls add nothing and the caller can check once at the end.
 */
#include "message/MarkupWriter.h"

#include <cstdarg>
#include <cstring>

#include "SoapNamespaces.h"
#include "message/ValueCodec.h"
#include "message/XmlEscape.h"

namespace velt {

bool MarkupWriter::Writable() {
    if (!m_structure.InContent()) Fail();
    return !m_failed;
}

// A null or empty ns gives the bare name. Otherwise the prefix is bound on first use, so "item" in
// the first namespace outside the SOAP and schema ones becomes "ns1:item".
bool MarkupWriter::QualifiedName(const char* name, const char* ns, std::string& qualified) {
    if (!name || !IsNCName(name)) return false;
    qualified.clear();
    if (ns && *ns) {
        const char* prefix = m_namespaces.PrefixFor(ns);
        if (!prefix) return false;
        qualified = prefix;
        qualified += ':';
    }
    qualified += name;
    return true;
}

void MarkupWriter::AppendAttribute(const char* ns, const char* local, const std::string& value) {
    std::string escaped;
    if (!AppendEscaped(escaped, value, true)) return Fail();
    m_out += ' ';
    m_out += m_namespaces.PrefixFor(ns);
    m_out += ':';
    m_out += local;
    m_out += "=\"";
    m_out += escaped;
    m_out += '"';
}

// The type must have a schema name, as a null one cannot be appended to a string; AppendSimple and
// WriteNil test for that first.
std::string MarkupWriter::SchemaType(XSDTYPETag type) {
    return std::string(m_namespaces.PrefixFor(kSchemaNs)) + ':' + SchemaTypeName(type);
}

void MarkupWriter::WriteStartElement(const char* name, const char* ns) {
    std::string qualified;
    if (!QualifiedName(name, ns, qualified)) return Fail();
    if (!Writable()) return;
    m_out += '<';
    m_out += qualified;
    m_out += '>';
    Open(qualified);
}

// No namespace has no prefix; a namespace that XML cannot carry fails the message.
const char* MarkupWriter::PrefixFor(const char* ns) {
    if (!ns || !*ns) return "";
    const char* prefix = m_namespaces.PrefixFor(ns);
    if (!prefix) Fail();
    return prefix ? prefix : "";
}

void MarkupWriter::WriteEndElement() { CloseLatest(); }

void MarkupWriter::OpenTag(const std::string& name) {
    m_out += '<';
    m_out += name;
    m_structure.OpenedTag(name);
}

void MarkupWriter::CloseLatest() {
    if (!Writable()) return;
    const std::string* latest = m_structure.Latest();
    if (!latest) return Fail();
    m_out += "</";
    // The name is written before Closed(), because latest points to text that m_structure holds.
    m_out += *latest;
    m_out += '>';
    m_structure.Closed();
}

void MarkupWriter::WriteCharacters(const char* text) {
    if (!Writable()) return;
    if (!text || !AppendEscaped(m_out, text, false)) Fail();
}

// Raw markup is the one way around the checks above, so it is read as XML as it comes.
void MarkupWriter::WriteText(const char* piece, ...) {
    va_list pieces;
    va_start(pieces, piece);
    for (const char* next = piece; next && !m_failed; next = va_arg(pieces, const char*)) {
        if (!m_structure.Raw(next)) Fail();
        m_out += next;
    }
    va_end(pieces);
}

void MarkupWriter::NameNextTypedStart(const char* name) {
    std::string checked;
    if (!QualifiedName(name, nullptr, checked)) return Fail();
    m_pendingName = checked;
}

// A pending name serves one start only. After NameNextTypedStart("item"), a start with fallback
// "Row" is named item and the one after it Row.
std::string MarkupWriter::TakeTypedStartName(const char* fallback) {
    std::string name = m_pendingName.empty() ? (fallback ? fallback : "") : m_pendingName;
    m_pendingName.clear();
    return name;
}

// The name is ignored: the start may have taken a pending name instead, so the element to close is
// whichever was opened last.
void MarkupWriter::WriteTypedEnd(const char*) { CloseLatest(); }

void MarkupWriter::WriteElement(const char* name, void* value, XSDTYPETag type) {
    std::string qualified;
    if (!QualifiedName(name, nullptr, qualified) || !value) return Fail();
    if (!Writable()) return;
    AppendSimple(qualified, value, type);
}

void MarkupWriter::WriteNil(const char* name, XSDTYPETag type) {
    std::string qualified;
    if (!QualifiedName(name, nullptr, qualified)) return Fail();
    if (!Writable()) return;
    // A type without a schema name just leaves out xsi:type here, whereas AppendSimple fails on
    // it.
    AppendNil(qualified, Typed() && SchemaTypeName(type) ? SchemaType(type) : "");
}

void MarkupWriter::AppendNil(const std::string& name, const std::string& xsiType) {
    m_out += '<';
    m_out += name;
    if (!xsiType.empty()) AppendAttribute(kSchemaInstanceNs, "type", xsiType);
    AppendAttribute(kSchemaInstanceNs, "nil", "true");
    m_out += "/>";
}

void MarkupWriter::AppendSimple(const std::string& name, const void* value, XSDTYPETag type) {
    if (!SchemaTypeName(type)) return Fail();
    // For text types value points to a char*, and a null one is written as xsi:nil, which keeps it
    // distinct from an empty string.
    if (IsTextType(type) && !*static_cast<char* const*>(value)) return AppendNil(name, Typed() ? SchemaType(type) : "");
    size_t start = m_out.size();
    m_out += '<';
    m_out += name;
    if (Typed()) AppendAttribute(kSchemaInstanceNs, "type", SchemaType(type));
    m_out += '>';
    if (!AppendValue(type, value, m_out)) {
        // Cuts off the start tag and whatever part of the value was already written.
        m_out.resize(start);
        return Fail();
    }
    m_out += "</";
    m_out += name;
    m_out += '>';
}

// The tags are made once for the whole array, which may hold many items, and the body
// grows once for all of them: growing by doubling would copy it over and over.
void MarkupWriter::AppendItems(const std::string& name, const Velt_Array& array, XSDTYPETag type) {
    // The start tag is built in m_out, since AppendAttribute writes there, then copied out and
    // removed again.
    const size_t mark = m_out.size();
    m_out += '<';
    m_out += name;
    if (Typed()) AppendAttribute(kSchemaInstanceNs, "type", SchemaType(type));
    m_out += '>';
    const std::string open = m_out.substr(mark);
    m_out.resize(mark);
    const std::string close = "</" + name + '>';
    const size_t stride = ValueSize(type);
    const bool text = IsTextType(type);
    const char* const first = static_cast<const char*>(array.elements);
    const char* const end = first + static_cast<size_t>(array.count) * stride;

    // A lower bound, as escaping can add to it. Three untyped items named "item" holding "a", "bc"
    // and null count 3 * (6 + 7) + 3 = 42 bytes.
    size_t least = static_cast<size_t>(array.count) * (open.size() + close.size());
    for (const char* item = first; text && item != end; item += stride)
        if (const char* value = *reinterpret_cast<char* const*>(item)) least += std::strlen(value);
    constexpr size_t kRoomAfter = 1024;  // for the tags that close the body
    m_out.reserve(m_out.size() + least + kRoomAfter);

    for (const char* item = first; item != end && !m_failed; item += stride) {
        const char* value = text ? *reinterpret_cast<char* const*>(item) : nullptr;
        if (text && !value) {
            AppendNil(name, Typed() ? SchemaType(type) : "");
            continue;
        }
        const size_t start = m_out.size();
        m_out += open;
        if (!(text ? AppendEscaped(m_out, value, false) : AppendValue(type, item, m_out))) {
            m_out.resize(start);
            return Fail();
        }
        m_out += close;
    }
}

bool MarkupWriter::CheckBasicArray(const Velt_Array* array, XSDTYPETag type) {
    // An empty array may have null elements. A value size of 0 means the type cannot be stored as
    // array items.
    if (!array || array->count < 0 || (array->count > 0 && !array->elements) || ValueSize(type) == 0) {
        Fail();
        return false;
    }
    return true;
}

void MarkupWriter::CallWrite(void* writeFn, void* record, void* writer, bool arrayElement) {
    if (!writeFn) return Fail();
    if (m_failed) return;
    size_t open = OpenCount();
    // The callback must return 0 and close every element it opened: one that opens two and closes
    // one would shift all end tags after it, so the message fails.
    if (reinterpret_cast<WriteCallback>(writeFn)(record, writer, arrayElement) != 0 || OpenCount() != open) Fail();
}

}  // namespace velt
