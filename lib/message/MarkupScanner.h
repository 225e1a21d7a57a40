// The structure of a request body as it is written: the open elements, and the raw markup
// that record callbacks may write between the writer's own pieces, checked byte by byte
// as it comes, so that a body is well-formed XML with namespaces by construction. The
// raw markup may hold elements, attributes, namespace declarations, character and entity
// references, comments and CDATA sections; processing instructions and document type
// declarations have no place in a SOAP message and are refused.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "message/NamespaceTable.h"

namespace velt {

class MarkupScanner {
public:
    // `envelope` binds the prefixes declared on the Envelope; it may grow while writing.
    explicit MarkupScanner(const NamespaceTable& envelope) : m_envelope(envelope) {}

    // Raw markup, in pieces split anywhere; false from the first byte that cannot continue
    // a well-formed body.
    bool Raw(std::string_view piece);

    // Whether the body stands between two pieces of content (no tag, reference, comment or
    // character left unfinished), where the writer may add markup of its own.
    bool InContent() const { return m_state == State::Content && m_carry.empty(); }

    // The writer's own markup. Opened: a start tag written whole. OpenedTag: a start tag
    // left open after its name, for raw markup to go on with.
    void Opened(std::string name) { m_open.push_back(std::move(name)); }
    void OpenedTag(std::string name);
    // The latest open element, or null.
    const std::string* Latest() const { return m_open.empty() ? nullptr : &m_open.back(); }
    void Closed();
    size_t Depth() const { return m_open.size(); }

private:
    enum class State {
        Content,
        TagOpen,  // after '<'
        StartName,
        InStartTag,   // after the name or an attribute
        EmptyTagEnd,  // after '/' in a start tag
        AttributeName,
        AfterAttributeName,
        BeforeValue,
        Value,
        EndName,
        AfterEndName,
        Reference,  // after '&'
        EntityName,
        CharReference,  // after "&#"
        CharDigits,
        Declaration,  // after "<!"
        Comment,
        CommentDash,
        CommentDashes,
        CData,
        Failed,
    };
    struct Attribute {
        std::string name;
        std::string value;
    };
    struct Binding {
        std::string prefix;
        std::string ns;
        size_t depth;  // of the element that declared it
    };

    bool Step(uint32_t code, std::string_view bytes);
    bool StartReference(State back);
    bool EndReference(uint32_t code);
    bool CloseStartTag(bool empty);
    bool CloseEndTag();
    const std::string* Resolve(std::string_view prefix, const std::vector<Binding>& own) const;

    const NamespaceTable& m_envelope;
    State m_state = State::Content;
    std::string m_carry;  // the start of a UTF-8 sequence that the last piece cut
    std::vector<std::string> m_open;
    std::vector<Binding> m_bindings;  // declared in raw start tags still open
    std::string m_name;               // the element, attribute, entity or end tag name being read
    std::vector<Attribute> m_attributes;
    bool m_spaced = false;  // white space since the last name or value, as attributes need
    char m_quote = 0;
    State m_referenceFrom = State::Content;
    uint32_t m_charCode = 0;
    bool m_hex = false;
    int m_brackets = 0;  // ']' just before, in content or CDATA
};

}  // namespace velt
