// A parsed XML document held compactly: elements in document order (each knows where its
// subtree ends), names interned once, all text in one buffer. Built from expat's events,
// whose hash tables are salted and whose checks are linear, so no shape of input makes the
// parse slower than linear. The input is untrusted: a DOCTYPE, an entity other than the
// predefined ones, nesting deeper than kMaxDepth, an element with more than kMaxAttributes
// attributes, more than kMaxNamespacesInScope namespace declarations in scope, more than
// kMaxNames distinct names or anything not namespace-well-formed makes the parse fail, and
// nothing external is ever loaded. The caps count what the parser decoded, whatever the
// encoding (UTF-8, UTF-16, ISO-8859-1 or US-ASCII; any other declared encoding is refused).
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "message/CopyBytes.h"

namespace velt {

class XmlTree {
public:
    static constexpr uint32_t kNone = UINT32_MAX;
    static constexpr size_t kMaxDepth = 256;
    // Attributes and namespace declarations of one element.
    static constexpr size_t kMaxAttributes = 256;
    // Namespace declarations in scope at any element.
    static constexpr size_t kMaxNamespacesInScope = 256;
    // Distinct names in one document: element and attribute names, xsi:type values and
    // namespace URIs. Replies use a few dozen; each costs the parser and the tree a table entry.
    static constexpr size_t kMaxNames = 1 << 16;

    using Deadline = std::chrono::steady_clock::time_point;

    // Copies what it keeps, so `data` may go once this returns. False, with an empty
    // tree and Error() set, when the document is refused or the deadline passes first.
    bool Parse(const char* data, size_t size, Deadline deadline = Deadline::max());
    // Why the last Parse failed, in one line with the place ("... at line 3, column 7");
    // empty after a successful parse.
    const std::string& Error() const { return m_error; }

    uint32_t Root() const { return m_elements.empty() ? kNone : 0; }
    uint32_t ElementCount() const { return static_cast<uint32_t>(m_elements.size()); }
    uint32_t FirstChild(uint32_t element) const { return HasChildren(element) ? element + 1 : kNone; }
    // The next element with the same parent as `child`, inside `parent`.
    uint32_t NextSibling(uint32_t parent, uint32_t child) const {
        uint32_t next = m_elements[child].end;
        return next < m_elements[parent].end ? next : kNone;
    }
    bool HasChildren(uint32_t element) const { return m_elements[element].end > element + 1; }
    // One past the last element of the subtree of `element`.
    uint32_t SubtreeEnd(uint32_t element) const { return m_elements[element].end; }

    std::string_view LocalName(uint32_t element) const { return m_names[m_elements[element].name].local; }
    // Elements of the same name (local name and namespace) share one id.
    uint32_t NameId(uint32_t element) const { return m_elements[element].name; }
    // Empty for an unqualified element.
    std::string_view Namespace(uint32_t element) const { return m_names[m_elements[element].name].ns; }
    // The character data of an element without child elements; empty for one with them.
    std::string_view Text(uint32_t element) const {
        const Element& e = m_elements[element];
        return m_text.View(e.textBegin, e.textLength);
    }
    // The xsi:type of the element, its prefix resolved; an empty local name when untyped.
    std::string_view TypeLocalName(uint32_t element) const;
    std::string_view TypeNamespace(uint32_t element) const;

    // The value of the first attribute named `local` whose namespace is `ns`; a null ns
    // matches any namespace, an empty one only unqualified attributes.
    bool FindAttribute(uint32_t element, std::string_view local, const char* ns, std::string_view& value) const;
    bool HasAttributes(uint32_t element) const { return m_elements[element].firstAttribute < AttributeEnd(element); }

private:
    friend class XmlTreeBuilder;

    // Views into m_nameText.
    struct Name {
        std::string_view local;
        std::string_view ns;
    };
    struct Element {
        uint32_t name;
        uint32_t type;  // a Name, or kNone
        uint32_t end;   // one past the last element of the subtree
        uint32_t firstAttribute;
        uint32_t textBegin;
        uint32_t textLength;
    };
    struct Attribute {
        uint32_t name;
        uint32_t valueBegin;
        uint32_t valueLength;
    };

    uint32_t AttributeEnd(uint32_t element) const {
        // Iterators rather than sizes: no division by the record's size on every item read.
        const auto next = m_elements.begin() + element + 1;
        return next != m_elements.end() ? next->firstAttribute : static_cast<uint32_t>(m_attributes.size());
    }

    std::vector<Element> m_elements;
    std::vector<Attribute> m_attributes;
    std::vector<Name> m_names;
    std::vector<std::unique_ptr<char[]>> m_nameText;  // blocks that never move

    // All text and attribute values. Appended to once per piece of text of a document, far
    // more often than anything else is done to the tree: a buffer of its own, so that an
    // append is a check and a copy rather than a call into the string library.
    class TextBuffer {
    public:
        size_t size() const { return m_size; }
        size_t capacity() const { return m_capacity; }
        std::string_view View(uint32_t begin, uint32_t length) const { return {m_data.get() + begin, length}; }
        void append(const char* text, size_t length) {
            if (length > m_capacity - m_size) reserve(std::max({m_size + length, 2 * m_capacity, size_t{256}}));
            CopyBytes(m_data.get() + m_size, text, length);
            m_size += length;
        }
        void shrink(size_t size) { m_size = size; }  // size not above size()
        [[gnu::noinline]] void reserve(size_t capacity);  // off the path of every append

    private:
        std::unique_ptr<char[]> m_data;
        size_t m_size = 0;
        size_t m_capacity = 0;
    };
    TextBuffer m_text;
    std::string m_error;
};

}  // namespace velt
