#include "message/LiteralReader.h"

namespace velt {

uint32_t LiteralReader::Find(const char* name, const char* ns, bool consume, const Wanted&) {
    if (Element() == XmlTree::kNone) return XmlTree::kNone;
    uint32_t found = XmlTree::kNone;
    if (!name) {
        found = Next();
        if (consume && found != XmlTree::kNone) MovePast(found);
    } else {
        size_t steps = 0;
        for (uint32_t child = Tree().FirstChild(Element()); child != XmlTree::kNone;
             child = Tree().NextSibling(Element(), child)) {
            ++steps;
            if (Matches(child, name, ns)) {
                found = child;
                break;
            }
        }
        if (!Look(steps)) return XmlTree::kNone;
    }
    if (consume && found != XmlTree::kNone) NoteRead(found);
    return found;
}

// Items are repeated elements. A single element holding child elements is taken as a
// wrapped array of simple values, the form some toolkits send.
bool LiteralReader::Items(const char* name, const char* ns, bool simpleItems, std::vector<uint32_t>& items) {
    if (Element() == XmlTree::kNone) return false;
    if (!name) {
        uint32_t wrapper = Find(nullptr, ns, true, {});
        if (wrapper == XmlTree::kNone) return false;
        AppendChildren(wrapper, items);
        return true;
    }
    // Whether an element matches depends on its name alone, and the items of an array
    // share one: each name is compared once.
    uint32_t matching = XmlTree::kNone, other = XmlTree::kNone;
    size_t steps = 0;
    const XmlTree& tree = Tree();
    const uint32_t parent = Element();
    // The subtree bounds the children, within the tree's own size: the list grows once.
    items.reserve(tree.SubtreeEnd(parent) - parent - 1);
    for (uint32_t child = tree.FirstChild(parent); child != XmlTree::kNone;
         child = tree.NextSibling(parent, child), ++steps) {
        const uint32_t id = tree.NameId(child);
        if (id == other) continue;
        if (id == matching || Matches(child, name, ns)) {
            matching = id;
            items.push_back(child);
        } else {
            other = id;
        }
    }
    if (!Look(steps)) return false;
    if (simpleItems && items.size() == 1 && Tree().HasChildren(items[0])) {
        uint32_t wrapper = items[0];
        items.clear();
        AppendChildren(wrapper, items);
    }
    if (!items.empty()) NoteRead(items.back());
    return true;
}

int32_t LiteralReader::ReadRecord(void* readFn, void* record, uint32_t element) {
    LiteralReader reader(Context(), element, BlockAllocation::NewArray, AttributesOf::Element);
    return reinterpret_cast<ReadCallback>(readFn)(record, static_cast<MessageReader*>(&reader));
}

}  // namespace velt
