/*
 * Appends elements, attributes and values to the message body while a MarkupScanner tracks which
 * elements are open. The writing methods check their names, ask Writable whether the body stands
 * between pieces of content, and then append; raw text from callbacks goes through the scanner
 * instead. Both share one stack, from which end tags take their names. Errors are not returned to
 * the caller but recorded by Fail, and once the message has failed Writable refuses further
 * markup.
 */
#include "message/MarkupWriter.h"

#include <cstdarg>
#include <cstring>
#include <memory>

#include "SoapNamespaces.h"
#include "XmlText.h"
#include "message/CopyBytes.h"
#include "message/ValueCodec.h"
#include "message/XmlNames.h"

namespace velt {
namespace {

// Reserved beyond an array for the tags that close the body, so that they grow nothing.
constexpr size_t kRoomAfterItems = 1024;

}  // namespace

// Fails the message itself when a tag, reference, comment or character is unfinished, so callers
// simply return on false.
bool MarkupWriter::Writable() {
    if (!m_structure.InContent()) Fail();
    return !m_failed;
}

// Gives "p:id" for the name "id" when the namespace has the prefix p, and plain "id" when ns is
// null or empty. It does not fail the message; that is left to the caller.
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
    // Escaped aside first, so a value that cannot be written leaves no half attribute in the body.
    std::string escaped;
    if (!AppendXmlEscaped(escaped, value, true)) return Fail();
    m_out += ' ';
    m_out += m_namespaces.PrefixFor(ns);
    m_out += ':';
    m_out += local;
    m_out += "=\"";
    m_out += escaped;
    m_out += '"';
}

// The type must have a schema name, which WriteNil and AppendSimple test before they call this.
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

// The caller must have checked Writable. Afterwards Writable fails the message until raw text has
// finished the tag.
void MarkupWriter::OpenTag(const std::string& name) {
    m_out += '<';
    m_out += name;
    m_structure.OpenedTag(name);
}

void MarkupWriter::CloseLatest() {
    if (!Writable()) return;
    // Points into the scanner's stack, so the name has to be written before Closed pops it.
    const std::string* latest = m_structure.Latest();
    if (!latest) return Fail();
    m_out += "</";
    m_out += *latest;
    m_out += '>';
    m_structure.Closed();
}

void MarkupWriter::WriteCharacters(const char* text) {
    if (!Writable()) return;
    if (!text || !AppendXmlEscaped(m_out, text, false)) Fail();
}

// Raw markup is the one way around the checks above, so it is read as XML as it comes.
void MarkupWriter::WriteText(const char* piece, ...) {
    va_list pieces;
    va_start(pieces, piece);
    // The arguments must end with a null pointer. Pieces may be cut anywhere, even inside a tag,
    // since the scanner keeps its place between them.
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

// The pending name serves one start tag: clearing it keeps it off the next one, and lets a caller
// see whether it was used.
std::string MarkupWriter::TakeTypedStartName(const char* fallback) {
    std::string name = m_pendingName.empty() ? (fallback ? fallback : "") : m_pendingName;
    m_pendingName.clear();
    return name;
}

// The argument is ignored; the innermost open element is the one closed.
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
    // A type without a schema name is written as an untyped nil instead of failing the message.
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
    // For text types value points to the string pointer, so a null string becomes a nil element,
    // while WriteElement fails on a null value itself.
    if (IsTextType(type) && !*static_cast<char* const*>(value)) return AppendNil(name, Typed() ? SchemaType(type) : "");
    size_t start = m_out.size();
    m_out += '<';
    m_out += name;
    if (Typed()) AppendAttribute(kSchemaInstanceNs, "type", SchemaType(type));
    m_out += '>';
    if (!AppendValue(type, value, m_out)) {
        // Takes the start tag back out, so a value that cannot be written leaves no trace of its
        // element.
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
    // The open tag is built at the end of the body, where AppendAttribute writes, then copied and
    // cut off again.
    const size_t mark = m_out.size();
    m_out += '<';
    m_out += name;
    if (Typed()) AppendAttribute(kSchemaInstanceNs, "type", SchemaType(type));
    m_out += '>';
    const std::string open = m_out.substr(mark);
    m_out.resize(mark);
    const std::string close = "</" + name + '>';
    // On false nothing has been appended, and the general loop below handles the nulls and the
    // escaping.
    if (IsTextType(type) && AppendPlainTextItems(open, close, array)) return;

    const size_t stride = ValueSize(type);
    const bool text = IsTextType(type);
    // Counts the tags but not the values: 1000 untyped items named "item" reserve 1000 * (6 + 7) +
    // 1024 bytes.
    m_out.reserve(m_out.size() + static_cast<size_t>(array.count) * (open.size() + close.size()) + kRoomAfterItems);
    const char* item = static_cast<const char*>(array.elements);
    for (int32_t i = 0; i < array.count && !m_failed; ++i, item += stride) {
        if (text && !*reinterpret_cast<char* const*>(item)) {
            AppendNil(name, Typed() ? SchemaType(type) : "");
            continue;
        }
        const size_t start = m_out.size();
        m_out += open;
        if (!AppendValue(type, item, m_out)) {
            m_out.resize(start);
            return Fail();
        }
        m_out += close;
    }
}

// An array of strings none of which is null or needs escaping, the usual kind, is laid out
// in a buffer of its exact size and appended at once: per item two copies (the text, then
// the close and next open tags together), no checks of the body's room.
bool MarkupWriter::AppendPlainTextItems(const std::string& open, const std::string& close, const Velt_Array& array) {
    char* const* const first = static_cast<char* const*>(array.elements);
    const size_t count = static_cast<size_t>(array.count);
    if (count == 0) return true;
    std::unique_ptr<size_t[]> lengths(new size_t[count]);
    const size_t texts = PlainContentLengths(first, count, lengths.get());
    if (texts == std::string_view::npos) return false;
    // For "a" and "bc" as untyped "item" elements this is 3 + 2 * 13 = 29. The buffer has 6 more
    // for the open tag that follows the last text, and appending just total bytes leaves that tag
    // out.
    const size_t total = texts + count * (open.size() + close.size());
    const std::string between = close + open;
    std::unique_ptr<char[]> items(new char[total + open.size()]);  // an open tag after the last item too
    char* at = items.get();
    std::memcpy(at, open.data(), open.size());
    at += open.size();
    for (size_t i = 0; i < count; ++i) {
        const size_t length = lengths[i];
        CopyBytes(at, first[i], length);
        at += length;
        CopyBytes(at, between.data(), between.size());
        at += between.size();
    }
    m_out.reserve(m_out.size() + total + kRoomAfterItems);
    m_out.append(items.get(), total);
    return true;
}

bool MarkupWriter::CheckBasicArray(const Velt_Array* array, XSDTYPETag type) {
    // An empty array may have null elements; a type without a value size is refused, as the items
    // could not be stepped through.
    if (!array || array->count < 0 || (array->count > 0 && !array->elements) || ValueSize(type) == 0) {
        Fail();
        return false;
    }
    return true;
}

// The writer is untyped because each style hands its callbacks a different interface. A callback
// must return 0 and leave as many elements open as it found, or the message fails.
void MarkupWriter::CallWrite(void* writeFn, void* record, void* writer, bool arrayElement) {
    if (!writeFn) return Fail();
    if (m_failed) return;
    size_t open = OpenCount();
    if (reinterpret_cast<WriteCallback>(writeFn)(record, writer, arrayElement) != 0 || OpenCount() != open) Fail();
}

}  // namespace velt
