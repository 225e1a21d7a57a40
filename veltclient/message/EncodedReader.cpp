/*
 * Finds the values of an RPC/encoded message in its element tree. Find picks a child of the
 * current element, moves the position past it when consuming, and follows its href to the element
 * that holds the content. Items does the same for an array and then resolves each of its children,
 * while ReadRecord starts a fresh reader on a record's element.
 */
#include "EncodedReader.h"

#include "FlatBinding.h"
#include "LexicalForms.h"
#include "ReaderTable.h"

namespace velt {
namespace {

// Longer chains of references than any toolkit writes are taken for cycles.
constexpr int kMaxReferenceHops = 16;

}  // namespace

uint32_t EncodedReader::Resolve(uint32_t element) {
    // Sixteen references can be followed, the last pass only confirming that the element reached
    // has no href. A seventeenth gives kNone, which is also how a cycle ends.
    for (int hop = 0; hop <= kMaxReferenceHops; ++hop) {
        std::string_view href;
        if (!Tree().FindAttribute(element, "href", "", href)) return element;
        href = TrimXmlSpace(href);
        if (href.size() < 2 || href.front() != '#') return XmlTree::kNone;
        element = Context().ElementWithId(href.substr(1));
        if (element == XmlTree::kNone) return XmlTree::kNone;
    }
    return XmlTree::kNone;
}

uint32_t EncodedReader::Find(const char* name, const char* ns, bool consume) {
    if (Element() == XmlTree::kNone) return XmlTree::kNone;
    uint32_t found = XmlTree::kNone;
    if (name) {
        for (uint32_t child = Tree().FirstChild(Element()); child != XmlTree::kNone && found == XmlTree::kNone;
             child = Tree().NextSibling(Element(), child))
            if (Matches(child, name, ns)) found = child;
        for (uint32_t child = Tree().FirstChild(Element()); child != XmlTree::kNone && found == XmlTree::kNone;
             child = Tree().NextSibling(Element(), child))
            if (Tree().TypeLocalName(child) == name && (!ns || !*ns || Tree().TypeNamespace(child) == ns))
                found = child;
    }
    if (found == XmlTree::kNone) found = Next();
    if (found == XmlTree::kNone) return XmlTree::kNone;
    if (!consume) return Resolve(found);
    // The position moves past the child itself, not past the element its href leads to, which may
    // stand elsewhere in the message.
    MovePast(found);
    uint32_t resolved = Resolve(found);
    if (resolved == XmlTree::kNone)
        Fail();
    else
        NoteRead(resolved);
    return resolved;
}

bool EncodedReader::Items(const char* name, const char* ns, bool, std::vector<uint32_t>& items) {
    uint32_t array = Find(name, ns, true);
    if (array == XmlTree::kNone) return false;
    // A nil array is a successful read with no items, unlike a missing one, which returns false.
    if (IsNil(array)) return true;
    for (uint32_t child = Tree().FirstChild(array); child != XmlTree::kNone; child = Tree().NextSibling(array, child)) {
        uint32_t item = Resolve(child);
        if (item == XmlTree::kNone) return false;
        items.push_back(item);
    }
    return true;
}

int32_t EncodedReader::ReadRecord(void* readFn, void* record, uint32_t element) {
    EncodedReader reader(Context(), element, BlockAllocation::Malloc, AttributesOf::Element);
    FlatReader flat{static_cast<MessageReader*>(&reader), &FlatReaderFunctions()};
    return reinterpret_cast<ReadCallback>(readFn)(record, &flat);
}

}  // namespace velt
