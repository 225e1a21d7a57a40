/*
 * Turns one message into a flat vector of elements that refer to each other by index, driving
 * expat through static callbacks that get the builder back from the user-data pointer. Start
 * appends an element and pushes its index on m_open, Characters adds text to the element on top,
 * and End pops it. The first refusal is kept and stops the parser. Parse clears the tree, checks
 * the size, runs the builder and indexes the ids only after success, so a failed parse leaves
 * neither elements nor ids.
 */
#include "WireTree.h"

#include <expat.h>

#include <memory>
#include <unordered_set>

#include "SoapNamespaces.h"

namespace interop {

class WireTreeBuilder {
public:
    WireTreeBuilder(std::vector<WireTree::Element>& elements, WireTree::Deadline deadline)
        : m_elements(elements), m_deadline(deadline) {}

    bool Run(std::string_view text, std::string& why) {
        // The smart pointer frees the parser on every return; m_parser only borrows it, for the
        // callbacks that run inside XML_Parse.
        std::unique_ptr<XML_ParserStruct, decltype(&XML_ParserFree)> parser(XML_ParserCreateNS(nullptr, kSeparator),
                                                                            XML_ParserFree);
        if (!parser) {
            why = "no memory for the parser";
            return false;
        }
        m_parser = parser.get();
        XML_SetUserData(m_parser, this);
        XML_SetElementHandler(m_parser, &Start, &End);
        XML_SetCharacterDataHandler(m_parser, &Characters);
        XML_SetStartDoctypeDeclHandler(m_parser, &Doctype);
        // The text goes in as one final chunk, so an element left open is an error here. The cast
        // to int cannot overflow, since Parse has already refused more than 67,108,864 bytes.
        const bool parsed = XML_Parse(m_parser, text.data(), static_cast<int>(text.size()), XML_TRUE) == XML_STATUS_OK;
        if (parsed && m_refusal.empty()) return true;
        // After a refusal expat itself would only report that parsing was aborted, so the
        // builder's own reason goes first.
        why = !m_refusal.empty() ? m_refusal : XML_ErrorString(XML_GetErrorCode(m_parser));
        // Expat counts lines from 1 but columns from 0, hence the + 1 on the column alone.
        why += " at line " + std::to_string(XML_GetCurrentLineNumber(m_parser)) + ", column " +
               std::to_string(XML_GetCurrentColumnNumber(m_parser) + 1);
        return false;
    }

private:
    static constexpr char kSeparator = '\n';

    static WireTreeBuilder& Of(void* user) { return *static_cast<WireTreeBuilder*>(user); }

    // Keeps the first reason. XML_FALSE makes the stop final, yet expat may still deliver a
    // callback or two, which is why the handlers test m_refusal before they touch the tree.
    void Refuse(const std::string& why) {
        if (m_refusal.empty()) m_refusal = why;
        XML_StopParser(m_parser, XML_FALSE);
    }

    // Expat gives "URI\nlocal" for a qualified name, "local" for an unqualified one.
    static void Split(const char* name, std::string& ns, std::string& local) {
        const std::string_view text(name);
        // Searching from the right finds expat's own separator, since a local name cannot hold a
        // newline: "urn:a\nitem" gives "urn:a" and "item".
        const size_t at = text.rfind(kSeparator);
        ns = at == std::string_view::npos ? "" : std::string(text.substr(0, at));
        local = std::string(at == std::string_view::npos ? text : text.substr(at + 1));
    }

    bool CountName(const std::string& ns, const std::string& local) {
        // A name already seen still passes when the set is full; only a new one is refused.
        // Elements and attributes share the set.
        if (m_names.size() >= WireTree::kMaxNames && m_names.count(ns + kSeparator + local) == 0) {
            Refuse("more than " + std::to_string(WireTree::kMaxNames) + " distinct names");
            return false;
        }
        m_names.insert(ns + kSeparator + local);
        return true;
    }

    // The attributes the judge reads; the others cost it nothing to keep.
    static bool IsRead(const WireTree::Attr& attribute) {
        if (attribute.ns.empty()) return attribute.local == "href" || attribute.local == "id";
        return attribute.local == "nil" && attribute.ns == velt::kSchemaInstanceNs;
    }

    static void Start(void* user, const char* name, const char** attributes) {
        WireTreeBuilder& self = Of(user);
        if (!self.m_refusal.empty()) return;
        // Tested before the push: with 256 elements open, the next one inside them is refused.
        if (self.m_open.size() >= WireTree::kMaxDepth)
            return self.Refuse("nesting deeper than " + std::to_string(WireTree::kMaxDepth) + " elements");
        if (self.m_elements.size() >= WireTree::kMaxElements)
            return self.Refuse("more than " + std::to_string(WireTree::kMaxElements) + " elements");
        if (std::chrono::steady_clock::now() > self.m_deadline) return self.Refuse("the time to judge ran out");
        WireTree::Element element;
        Split(name, element.ns, element.local);
        if (!self.CountName(element.ns, element.local)) return;
        size_t count = 0;
        // Expat hands over names and values alternately, ended by a null pointer.
        for (const char** at = attributes; *at != nullptr; at += 2) {
            // Attributes that are not kept count too: the 256th passes and the 257th refuses the
            // message.
            if (++count > WireTree::kMaxAttributes)
                return self.Refuse("more than " + std::to_string(WireTree::kMaxAttributes) + " attributes on <" +
                                   element.local + ">");
            WireTree::Attr attribute;
            Split(at[0], attribute.ns, attribute.local);
            if (!self.CountName(attribute.ns, attribute.local)) return;
            if (!IsRead(attribute)) continue;
            attribute.value = at[1];
            element.attributes.push_back(std::move(attribute));
        }
        element.parent = self.m_open.empty() ? WireTree::kNone : self.m_open.back();
        // The index is taken before the push. Links are indexes because growing the vector moves
        // its elements; a parent's index is smaller than its child's, and the root is 0.
        const size_t index = self.m_elements.size();
        if (element.parent != WireTree::kNone) self.m_elements[element.parent].children.push_back(index);
        self.m_elements.push_back(std::move(element));
        self.m_open.push_back(index);
    }

    static void End(void* user, const char*) {
        WireTreeBuilder& self = Of(user);
        // After a refusal Start may have returned without pushing, so popping then would unbalance
        // m_open.
        if (self.m_refusal.empty() && !self.m_open.empty()) self.m_open.pop_back();
    }

    static void Characters(void* user, const char* data, int length) {
        WireTreeBuilder& self = Of(user);
        // Expat may split one run of text over several calls, so pieces are appended. In
        // <a>x<b>y</b>z</a>, a gets "xz" and b gets "y".
        if (self.m_refusal.empty() && !self.m_open.empty())
            self.m_elements[self.m_open.back()].text.append(data, static_cast<size_t>(length));
    }

    static void Doctype(void* user, const char*, const char*, const char*, int) { Of(user).Refuse("a DOCTYPE"); }

    std::vector<WireTree::Element>& m_elements;
    WireTree::Deadline m_deadline;
    XML_Parser m_parser = nullptr;
    std::vector<size_t> m_open;
    std::unordered_set<std::string, velt::KeyedHash> m_names;
    std::string m_refusal;
};

bool WireTree::Parse(std::string_view text, Deadline deadline, std::string& why) {
    m_elements.clear();
    m_ids.clear();
    if (text.size() > kMaxBytes) {
        why = "larger than " + std::to_string(kMaxBytes >> 20) + " MiB";
        return false;
    }
    if (!WireTreeBuilder(m_elements, deadline).Run(text, why)) {
        m_elements.clear();
        return false;
    }
    // Goes in document order, and emplace leaves an existing key alone, so the first element with
    // a duplicate id wins.
    for (size_t element = 0; element < m_elements.size(); ++element) {
        std::string id;
        if (Attribute(element, "", "id", id)) m_ids.emplace(id, element);
    }
    return true;
}

// Leaves `value` untouched when the attribute is absent; the index must be that of an existing
// element.
bool WireTree::Attribute(size_t element, std::string_view ns, std::string_view local, std::string& value) const {
    for (const Attr& attribute : m_elements[element].attributes) {
        if (attribute.local == local && attribute.ns == ns) {
            value = attribute.value;
            return true;
        }
    }
    return false;
}

size_t WireTree::ElementWithId(std::string_view id) const {
    const auto found = m_ids.find(std::string(id));
    return found == m_ids.end() ? kNone : found->second;
}

}  // namespace interop
