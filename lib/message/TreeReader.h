// What the literal and the encoded reader share: every MessageReader operation, over one
// element of the reply tree. The styles differ in how a value is found (Find, Items) and
// in what a record callback is handed (ReadRecord).
#pragma once

#include <string>
#include <vector>

#include <velt/MessageReader.h>
#include "message/ArrayBlocks.h"
#include "message/ReadContext.h"

namespace velt {

// Which element the attribute readers look at.
enum class AttributesOf {
    Element,   // the element the reader reads the children of
    LastRead,  // the element read last (until then the reader's element)
};

class TreeReader : public MessageReader {
public:
    // Reads the children of `element` (kNone: a reader whose every read fails). Basic array
    // blocks are allocated as `blocks` says; `attributes` tells where the attribute readers look.
    TreeReader(ReadContext& context, uint32_t element, BlockAllocation blocks, AttributesOf attributes)
        : m_context(context),
          m_element(element),
          m_next(element == XmlTree::kNone ? XmlTree::kNone : context.Tree().FirstChild(element)),
          m_attributeElement(element),
          m_blocks(blocks),
          m_attributes(attributes) {}
    virtual ~TreeReader() = default;

    Velt_Array ReadCmplxArray(void* readFn, void* newFn, void* freeFn, void* sizeFn, const char* name,
                              const char* ns) override;
    int32_t HasElement(const char* name, const char* ns) override;
    Velt_Array ReadBasicArray(XSDTYPETag type, const char* name, const char* ns) override;
    void* ReadObject(void* readFn, void* newFn, void* freeFn, const char* name, const char* ns) override;
#define VELT_KIND_READERS(X, Kind, Result)                        \
    Result Read##Kind(const char* name, const char* ns) override; \
    Result ReadAttributeAs##Kind(const char* name, const char* ns) override;
    VELT_VALUE_KINDS(VELT_KIND_READERS, )
#undef VELT_KIND_READERS
    int32_t ReadStatus() override { return m_context.Errors() ? 1 : 0; }

protected:
    // What a read asks for: a simple value of a type, a record or an array (Any: only
    // whether something is there). The encoded style chooses among unnamed members by it.
    struct Wanted {
        enum class Shape { Any, Value, Record, Array };
        Shape shape = Shape::Any;
        XSDTYPETag type = SCHEMA_STRING;  // of a Value
    };

    // The element holding the value asked for, or kNone; with `consume` the lookup moves
    // on past it. A reference that cannot be followed, or a lookup past the reply's budget,
    // is a read error and gives kNone.
    virtual uint32_t Find(const char* name, const char* ns, bool consume, const Wanted& wanted) = 0;
    // The items of the array asked for, in order; false (a read error) when the array is
    // not there in a form the style allows. An absent array may be an empty one.
    virtual bool Items(const char* name, const char* ns, bool simpleItems, std::vector<uint32_t>& items) = 0;
    // Calls the read callback with a reader of this style over `element`.
    virtual int32_t ReadRecord(void* readFn, void* record, uint32_t element) = 0;

    ReadContext& Context() { return m_context; }
    const XmlTree& Tree() const { return m_context.Tree(); }
    uint32_t Element() const { return m_element; }
    // Every failed read goes through here; the reply keeps the first reason.
    void Fail(const std::string& reason) { m_context.Fail(reason); }
    // Reasons: `name` (in `ns`) is not among the children, with the names that are there;
    // `element` holds no value of `type`, quoting what it holds.
    std::string NotFound(const char* what, const char* name, const char* ns) const;
    std::string NotOfType(uint32_t element, XSDTYPETag type) const;
    std::string NameOf(uint32_t element) const;
    // Local name equal, and a namespace that is null or empty or equal or unqualified.
    bool Matches(uint32_t element, const char* name, const char* ns) const;
    // Most items have no attributes: only those are looked through.
    bool IsNil(uint32_t element) const { return Tree().HasAttributes(element) && HasNilAttribute(element); }
    // Counts `steps` of a lookup against the reply's budget; false (a read error) past it.
    bool Look(size_t steps);
    // Where Find has found something, for the attribute readers.
    void NoteRead(uint32_t element) {
        if (m_attributes == AttributesOf::LastRead) m_attributeElement = element;
    }
    // The child a read by position takes next; MovePast moves it on beyond `child`.
    uint32_t Next() const { return m_next; }
    void MovePast(uint32_t child) { m_next = Tree().NextSibling(m_element, child); }
    // Appends the children of `parent`, in order.
    void AppendChildren(uint32_t parent, std::vector<uint32_t>& children) const;

private:
    template <class Result>
    Result ReadValueAs(XSDTYPETag type, const char* name, const char* ns);
    template <class Result>
    Result ReadAttributeValueAs(XSDTYPETag type, const char* name, const char* ns);
    // Reads one record into `record` with the callback; false when it failed in any way.
    bool FillRecord(void* readFn, void* record, uint32_t element);
    bool HasNilAttribute(uint32_t element) const;
    // Parses the simple value of `element` into `value`; false (a read error) if it is none.
    bool ParseElementValue(uint32_t element, XSDTYPETag type, void* value);
    // ParseElementValue for a text type, without its dispatch: the items of a string array.
    [[gnu::always_inline]] bool ParseTextItem(uint32_t element, XSDTYPETag type, char*& value);
    // Zeroes `value` and fails the read: `element` holds no value of `type`. Always false.
    [[gnu::noinline]] bool NoValue(uint32_t element, XSDTYPETag type, void* value);

    ReadContext& m_context;
    uint32_t m_element;
    uint32_t m_next;
    uint32_t m_attributeElement;
    BlockAllocation m_blocks;
    AttributesOf m_attributes;
};

}  // namespace velt
