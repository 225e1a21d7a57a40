/*
 * Reads values out of a SOAP-encoded element tree, where children may be typed, out of order or
 * mere references to elements elsewhere. Find picks a child by name, type or position, consumes it
 * if asked and follows its references; Items uses it to locate an array and then resolves each
 * item. Children taken in order move the read position, while those taken ahead of it go into a
 * set that later positional reads step over. A record gets a fresh reader, handed to the caller's
 * callback.
 */
#include "message/EncodedReplyReader.h"

#include <velt/FlatBinding.h>
#include "SoapNamespaces.h"
#include "message/LexicalForms.h"
#include "message/ReaderTable.h"
#include "message/ReasonText.h"
#include "message/ValueCodec.h"

namespace velt {
namespace {

// Longer chains of references than any toolkit writes are taken for cycles.
constexpr int kMaxReferenceHops = 16;

bool IsSchemaNs(std::string_view ns) {
    return ns == kSchemaNs || ns == "http://www.w3.org/2000/10/XMLSchema" || ns == "http://www.w3.org/1999/XMLSchema";
}

}  // namespace

uint32_t EncodedReplyReader::Unread(uint32_t child) const {
    while (child != XmlTree::kNone && m_takenOutOfOrder.count(child)) child = Tree().NextSibling(Element(), child);
    return child;
}

// An arrayType attribute decides before xsi:type is looked at, and `typeName` is then left unset.
// Otherwise the type's namespace decides: a schema type is Simple, a type from any namespace but
// the schema and encoding ones is a Record.
EncodedReplyReader::Kind EncodedReplyReader::KindOf(uint32_t child, std::string_view& typeName) {
    uint32_t value = Resolve(child);
    if (value == XmlTree::kNone) return Kind::Untyped;
    std::string_view arrayType;
    if (Tree().FindAttribute(value, "arrayType", kEncodingNs, arrayType)) return Kind::Array;
    typeName = Tree().TypeLocalName(value);
    std::string_view ns = Tree().TypeNamespace(value);
    if (typeName.empty()) return Kind::Untyped;
    if (ns == kEncodingNs) return typeName == "Array" ? Kind::Array : Kind::Simple;
    return IsSchemaNs(ns) ? Kind::Simple : Kind::Record;
}

bool EncodedReplyReader::Carries(uint32_t child, const Wanted& wanted) {
    std::string_view typeName;
    Kind kind = KindOf(child, typeName);
    switch (wanted.shape) {
        case Wanted::Shape::Value: {
            const char* schemaName = SchemaTypeName(wanted.type);
            // The names must be equal: a related type, such as a wider integer, does not count as
            // the one asked for.
            return kind == Kind::Simple && schemaName && typeName == schemaName;
        }
        case Wanted::Shape::Record:
            return kind == Kind::Record;
        case Wanted::Shape::Array:
            return kind == Kind::Array;
        case Wanted::Shape::Any:
            break;
    }
    return true;
}

// Up to 16 references in a row are followed; an element reached by the 16th that still holds an
// href is reported as a circle, quoting the href the chain began with.
uint32_t EncodedReplyReader::Resolve(uint32_t element, std::string* why) {
    std::string_view first;
    for (int hop = 0; hop <= kMaxReferenceHops; ++hop) {
        std::string_view href;
        if (!Tree().FindAttribute(element, "href", "", href)) return element;
        href = TrimXmlSpace(href);
        if (hop == 0) first = href;
        if (href.size() < 2 || href.front() != '#') {
            if (why) *why = "href \"" + ReasonText(href) + "\" is not a reference within the message";
            return XmlTree::kNone;
        }
        element = Context().ElementWithId(href.substr(1));
        if (element == XmlTree::kNone) {
            if (why) *why = "href \"" + ReasonText(href) + "\" leads nowhere: no element has that id";
            return XmlTree::kNone;
        }
    }
    if (why) *why = "href \"" + ReasonText(first) + "\" leads in a circle";
    return XmlTree::kNone;
}

uint32_t EncodedReplyReader::Find(const char* name, const char* ns, bool consume, const Wanted& wanted) {
    if (Element() == XmlTree::kNone) return XmlTree::kNone;
    uint32_t found = XmlTree::kNone;
    bool outOfOrder = false;
    size_t steps = 0;
    if (name) {
        // Both searches by name start at the first child, not at the read position, so a named
        // read can reach children in any order.
        for (uint32_t child = Tree().FirstChild(Element()); child != XmlTree::kNone && found == XmlTree::kNone;
             child = Tree().NextSibling(Element(), child), ++steps)
            if (Matches(child, name, ns)) found = child;
        for (uint32_t child = Tree().FirstChild(Element()); child != XmlTree::kNone && found == XmlTree::kNone;
             child = Tree().NextSibling(Element(), child), ++steps)
            if (Tree().TypeLocalName(child) == name && (!ns || !*ns || Tree().TypeNamespace(child) == ns))
                found = child;
    }
    // With no match by name, the next unread child is taken whatever its type. Only a nameless
    // read looks further: asked for a string with an int and then a string unread, it takes the
    // string, and if no later child fits it keeps the int.
    if (found == XmlTree::kNone) {
        found = Unread(Next());
        std::string_view typeName;
        if (!name && found != XmlTree::kNone && wanted.shape != Wanted::Shape::Any &&
            KindOf(found, typeName) != Kind::Untyped && !Carries(found, wanted)) {
            for (uint32_t later = Unread(Tree().NextSibling(Element(), found)); later != XmlTree::kNone;
                 later = Unread(Tree().NextSibling(Element(), later)), ++steps) {
                if (Carries(later, wanted)) {
                    found = later;
                    outOfOrder = true;
                    break;
                }
            }
        }
    }
    if (!Look(steps) || found == XmlTree::kNone) return XmlTree::kNone;
    // A mere look changes nothing: the child stays unread, and a broken reference gives kNone
    // without failing the reader.
    if (!consume) return Resolve(found);
    std::string why;
    // Moving past a child taken ahead would lose the unread ones before it, so it is only
    // remembered.
    if (outOfOrder)
        m_takenOutOfOrder.insert(found);
    else
        MovePast(found);
    uint32_t resolved = Resolve(found, &why);
    if (resolved == XmlTree::kNone)
        Fail(why);
    else
        NoteRead(resolved);
    return resolved;
}

bool EncodedReplyReader::Items(const char* name, const char* ns, bool, std::vector<uint32_t>& items) {
    uint32_t array = Find(name, ns, true, {Wanted::Shape::Array});
    if (array == XmlTree::kNone) return false;
    // A nil array succeeds with no items, unlike a missing one, which returns false.
    if (IsNil(array)) return true;
    for (uint32_t child = Tree().FirstChild(array); child != XmlTree::kNone; child = Tree().NextSibling(array, child)) {
        if (!Context().InTime()) return false;
        std::string why;
        uint32_t item = Resolve(child, &why);
        if (item == XmlTree::kNone) {
            Fail(why);
            return false;
        }
        items.push_back(item);
    }
    return Look(items.size());
}

// The nested reader keeps its own position and lives on this stack frame, so the callback must not
// keep `flat` after it returns.
int32_t EncodedReplyReader::ReadRecord(void* readFn, void* record, uint32_t element) {
    EncodedReplyReader reader(Context(), element, BlockAllocation::Malloc, AttributesOf::Element);
    FlatReader flat{static_cast<MessageReader*>(&reader), &FlatReaderFunctions()};
    return reinterpret_cast<ReadCallback>(readFn)(record, &flat);
}

}  // namespace velt
