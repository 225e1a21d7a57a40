/*
 * Reads the values of a list of parts out of a parsed message, recursing by schema type. Parts
 * finds the element for each part; Value follows its references, checks for nil and reads text,
 * members or items, and a record goes back through Parts with its element as the new parent. A
 * problem becomes an Unreadable value in its place rather than an exception, so the parts beside
 * it are still read.
 */
#include "WireValues.h"

#include "SoapNamespaces.h"

namespace interop {
namespace {

// More references in a row than any toolkit writes for one value.
constexpr size_t kMaxHops = 32;

class PartReader {
public:
    PartReader(const WireTree& tree, WireStyle style, WireTree::Deadline deadline)
        : m_tree(tree), m_style(style), m_deadline(deadline) {}

    // Gives exactly one value per part, in the same order; the record case of Value relies on this
    // to pair members with names. A part without an element stays Missing.
    std::vector<WireValue> Parts(size_t parent, const std::vector<Part>& parts) {
        std::vector<WireValue> values;
        const std::vector<size_t>& children = m_tree.Children(parent);
        for (size_t i = 0; i < parts.size(); ++i) {
            const Part& part = parts[i];
            // A literal array has no element of its own, so no items reads as an empty Items
            // value, not as Missing.
            if (m_style == WireStyle::Literal && part.type.kind == ValueType::Kind::Array) {
                values.push_back(RepeatedItems(parent, part));
                continue;
            }
            size_t element = Named(parent, part.name);
            // The name comes first and the position is the fallback: for parts a and b over
            // children <x> and <b>, a takes <x> and b takes <b>.
            if (element == WireTree::kNone && m_style == WireStyle::Encoded && i < children.size())
                element = children[i];
            values.push_back(element == WireTree::kNone ? WireValue() : Value(element, part.type));
        }
        return values;
    }

private:
    static WireValue Unreadable(std::string why) {
        WireValue value;
        value.kind = WireValue::Kind::Unreadable;
        value.text = std::move(why);
        return value;
    }

    // Compares local names only, without the namespace; the first match wins.
    size_t Named(size_t parent, const std::string& name) const {
        for (size_t child : m_tree.Children(parent))
            if (m_tree.LocalName(child) == name) return child;
        return WireTree::kNone;
    }

    bool OutOfTime() const { return std::chrono::steady_clock::now() > m_deadline; }

    // Literal arrays: one element per item, each named after the part.
    WireValue RepeatedItems(size_t parent, const Part& part) {
        WireValue array;
        array.kind = WireValue::Kind::Items;
        for (size_t child : m_tree.Children(parent)) {
            if (m_tree.LocalName(child) != part.name) continue;
            // Running out of time drops the items already read, so a partial array is not taken
            // for a whole one.
            if (OutOfTime()) return Unreadable("the time to judge ran out");
            // An array type must carry its item type as its first part; front() on an empty list
            // is undefined.
            array.items.push_back(Value(child, part.type.parts.front().type));
        }
        return array;
    }

    // The element an encoded value's `href="#id"` leads to, or the element itself.
    bool Resolve(size_t& element, std::string& why) const {
        if (m_style != WireStyle::Encoded) return true;
        // Each pass follows one reference, and the last only confirms that none is left: a chain
        // of 32 is resolved, a 33rd reference is reported as a circle.
        for (size_t hop = 0; hop <= kMaxHops; ++hop) {
            std::string href;
            if (!m_tree.Attribute(element, "", "href", href)) return true;
            if (href.size() < 2 || href.front() != '#') {
                why = "<" + m_tree.LocalName(element) + "> refers outside the message";
                return false;
            }
            // From here `element` may be kNone, so the message below quotes the href instead of
            // the element's name. "#7" looks up the id "7".
            element = m_tree.ElementWithId(href.substr(1));
            if (element == WireTree::kNone) {
                why = "a reference leads nowhere: no element has the id \"" + href.substr(1) + "\"";
                return false;
            }
        }
        why = "references lead in a circle";
        return false;
    }

    bool IsNil(size_t element) const {
        std::string nil;
        if (!m_tree.Attribute(element, velt::kSchemaInstanceNs, "nil", nil)) return false;
        const size_t first = nil.find_first_not_of(" \t\r\n"), last = nil.find_last_not_of(" \t\r\n");
        // The test for npos covers an empty or blank attribute, for which substr would throw; "
        // true " is trimmed to "true".
        nil = first == std::string::npos ? "" : nil.substr(first, last - first + 1);
        return nil == "true" || nil == "1";
    }

    WireValue Value(size_t element, const ValueType& type) {
        std::string why;
        // References are followed before the nil check, so in the encoded style xsi:nil counts on
        // the element finally reached.
        if (!Resolve(element, why)) return Unreadable(why);
        WireValue value;
        if (IsNil(element)) {
            value.kind = WireValue::Kind::Nil;
            return value;
        }
        switch (type.kind) {
            case ValueType::Kind::Simple:
                if (!m_tree.Children(element).empty())
                    return Unreadable("<" + m_tree.LocalName(element) + "> holds elements, not a simple value");
                value.kind = WireValue::Kind::Text;
                value.text = m_tree.Text(element);
                return value;
            case ValueType::Kind::Record: {
                value.kind = WireValue::Kind::Members;
                // The element is the one Resolve reached, so members are looked for in the record
                // itself and not under the reference to it.
                const std::vector<WireValue> members = Parts(element, type.parts);
                for (size_t i = 0; i < members.size(); ++i) value.members.emplace_back(type.parts[i].name, members[i]);
                return value;
            }
            case ValueType::Kind::Array:
                break;
        }
        // An encoded array: its items are the element's children, whatever their names.
        value.kind = WireValue::Kind::Items;
        for (size_t child : m_tree.Children(element)) {
            if (OutOfTime()) return Unreadable("the time to judge ran out");
            value.items.push_back(Value(child, type.parts.front().type));
        }
        return value;
    }

    const WireTree& m_tree;
    WireStyle m_style;
    WireTree::Deadline m_deadline;
};

}  // namespace

// The values hold copies of the text, so they may outlive the tree.
std::vector<WireValue> ReadParts(const WireTree& tree, size_t parent, const std::vector<Part>& parts, WireStyle style,
                                 WireTree::Deadline deadline) {
    return PartReader(tree, style, deadline).Parts(parent, parts);
}

}  // namespace interop
