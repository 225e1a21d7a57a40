// One SOAP message as the judge of echoes reads it: elements with their namespaces, text
// and the attributes it reads (href, id, xsi:nil), parsed by expat apart from the runtime's
// own reader. The message is
// untrusted: a DOCTYPE, nesting deeper than kMaxDepth, more than kMaxAttributes attributes on
// an element, more than kMaxElements elements or kMaxNames distinct names, a message larger
// than kMaxBytes or a parse still going at the deadline makes it unreadable, with the reason.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "KeyedHash.h"

namespace interop {

class WireTree {
public:
    static constexpr size_t kMaxBytes = 64 << 20;  // the runtime's largest reply by default
    static constexpr size_t kMaxDepth = 256;
    static constexpr size_t kMaxAttributes = 256;
    static constexpr size_t kMaxElements = 1 << 18;  // an echo holds a few dozen
    static constexpr size_t kMaxNames = 1 << 16;
    static constexpr size_t kNone = static_cast<size_t>(-1);

    using Deadline = std::chrono::steady_clock::time_point;

    // False with `why` when the text is refused; the tree is then empty.
    bool Parse(std::string_view text, Deadline deadline, std::string& why);

    size_t Root() const { return m_elements.empty() ? kNone : 0; }
    const std::string& Namespace(size_t element) const { return m_elements[element].ns; }
    const std::string& LocalName(size_t element) const { return m_elements[element].local; }
    // The character data directly inside the element, entities, references and CDATA resolved.
    const std::string& Text(size_t element) const { return m_elements[element].text; }
    const std::vector<size_t>& Children(size_t element) const { return m_elements[element].children; }
    // The value of the attribute `local` in namespace `ns` (empty: unqualified); false when absent.
    bool Attribute(size_t element, std::string_view ns, std::string_view local, std::string& value) const;
    // The element whose `id` attribute is `id`; kNone when none is.
    size_t ElementWithId(std::string_view id) const;

private:
    friend class WireTreeBuilder;
    struct Attr {
        std::string ns, local, value;
    };
    struct Element {
        std::string ns, local, text;
        std::vector<Attr> attributes;
        std::vector<size_t> children;
        size_t parent = kNone;
    };
    std::vector<Element> m_elements;
    std::unordered_map<std::string, size_t, velt::KeyedHash> m_ids;  // the first element of each id
};

}  // namespace interop
