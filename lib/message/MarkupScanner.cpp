/*
 * Checks XML one code point at a time with a state machine that keeps enough between calls to
 * resume wherever a piece was split. Raw decodes the bytes and feeds Step; a finished start tag
 * goes to CloseStartTag, which settles prefixes and duplicates, and a finished end tag goes to
 * CloseEndTag. The stack of open elements is shared with the writer, which pushes and pops its own
 * tags directly, so a raw end tag is matched against whichever element is innermost. A refused
 * character leaves the scanner in Failed, where Raw accepts nothing more.
 */
#include "message/MarkupScanner.h"

#include <algorithm>

#include "Utf8.h"
#include "XmlText.h"
#include "message/XmlNames.h"

namespace velt {
namespace {

constexpr std::string_view kXmlNs = "http://www.w3.org/XML/1998/namespace";
constexpr std::string_view kXmlnsNs = "http://www.w3.org/2000/xmlns/";

bool IsSpace(uint32_t c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// A QName: one NCName, or two joined by one colon.
bool IsQName(std::string_view name) {
    // A second colon stays in the local part and fails there: "a:b:c" is tested as "a" and "b:c".
    size_t colon = name.find(':');
    if (colon == std::string_view::npos) return IsNCName(name);
    return IsNCName(name.substr(0, colon)) && IsNCName(name.substr(colon + 1));
}

std::string_view PrefixOf(std::string_view qname) {
    size_t colon = qname.find(':');
    return colon == std::string_view::npos ? std::string_view() : qname.substr(0, colon);
}

}  // namespace

// Serves the writer's half-written tags as well as raw ones. Starting with m_spaced false means
// that raw markup going on from the name needs white space before its first attribute.
void MarkupScanner::OpenedTag(std::string name) {
    m_open.push_back(std::move(name));
    m_attributes.clear();
    m_spaced = false;
    m_state = State::InStartTag;
}

// A binding's depth is the stack size with its element on top, so bindings are dropped before the
// pop: closing the third open element removes those of depth 3 and keeps the outer ones.
void MarkupScanner::Closed() {
    if (m_open.empty()) return;
    const size_t depth = m_open.size();
    while (!m_bindings.empty() && m_bindings.back().depth == depth) m_bindings.pop_back();
    m_open.pop_back();
}

// A piece that ends inside a UTF-8 sequence is still accepted. With C3 A9 split in two, the first
// call keeps C3 in m_carry and returns true, and the next call puts it in front of its piece and
// decodes both bytes together. Until then InContent is false, which keeps the writer from adding
// markup in the middle of a character.
bool MarkupScanner::Raw(std::string_view piece) {
    if (m_state == State::Failed) return false;
    // Declared outside the block because piece becomes a view of it for the rest of the call.
    std::string joined;
    if (!m_carry.empty()) {
        joined = m_carry;
        joined.append(piece);
        piece = joined;
        m_carry.clear();
    }
    for (size_t at = 0; at < piece.size();) {
        uint32_t code;
        int length = DecodeUtf8(piece, at, code);
        if (length < 0) {
            m_carry.assign(piece.substr(at));
            return true;
        }
        if (length == 0 || !IsXmlChar(code) || !Step(code, piece.substr(at, static_cast<size_t>(length)))) {
            m_state = State::Failed;
            return false;
        }
        at += static_cast<size_t>(length);
    }
    return true;
}

bool MarkupScanner::StartReference(State back) {
    m_referenceFrom = back;
    m_state = State::Reference;
    return true;
}

// `code` is what the reference stands for; it joins the attribute value being read, if any.
bool MarkupScanner::EndReference(uint32_t code) {
    if (!IsXmlChar(code)) return false;
    if (m_referenceFrom == State::Value) AppendUtf8(m_attributes.back().value, code);
    m_state = m_referenceFrom;
    // A reference breaks a run of brackets, so a '>' after "]]&amp;" does not complete "]]>".
    m_brackets = 0;
    return true;
}

// Looks from the innermost scope outwards: the tag's own declarations, then those of open raw
// elements from newest to oldest, then the Envelope. An inner declaration therefore hides an outer
// one of the same prefix. Null means the prefix is unbound.
const std::string* MarkupScanner::Resolve(std::string_view prefix, const std::vector<Binding>& own) const {
    static const std::string xmlNs(kXmlNs);
    if (prefix == "xml") return &xmlNs;
    for (auto binding = own.rbegin(); binding != own.rend(); ++binding)
        if (binding->prefix == prefix) return &binding->ns;
    for (auto binding = m_bindings.rbegin(); binding != m_bindings.rend(); ++binding)
        if (binding->prefix == prefix) return &binding->ns;
    return m_envelope.NamespaceOf(prefix);
}

// The start tag is whole: its namespace declarations take effect, and every prefix it
// uses must be bound and every attribute unique, by name and by namespace.
bool MarkupScanner::CloseStartTag(bool empty) {
    std::vector<Binding> declared;
    // Declarations are gathered before any prefix is resolved, since an attribute may use a prefix
    // that is declared later in the same tag.
    for (const Attribute& attribute : m_attributes) {
        const std::string& name = attribute.name;
        // A default namespace is checked but not recorded: names without a prefix are never looked
        // up, so they need no binding.
        if (name == "xmlns") {
            if (attribute.value == kXmlNs || attribute.value == kXmlnsNs || !IsUriReference(attribute.value))
                return false;
        } else if (PrefixOf(name) == "xmlns") {
            // Skips the six characters of "xmlns:". A prefix cannot be bound to an empty
            // namespace, and the prefix "xml" and its namespace may be bound only to each other.
            std::string prefix = name.substr(6);
            if (prefix == "xmlns" || attribute.value.empty() || !IsUriReference(attribute.value) ||
                attribute.value == kXmlnsNs || (prefix == "xml") != (attribute.value == kXmlNs))
                return false;
            declared.push_back({prefix, attribute.value, m_open.size()});
        }
    }
    std::string_view elementPrefix = PrefixOf(m_open.back());
    if (elementPrefix == "xmlns" || (!elementPrefix.empty() && !Resolve(elementPrefix, declared))) return false;
    // Catches attributes that are spelled differently but mean the same: a:x and b:x clash when
    // both prefixes stand for one namespace. Attributes without a prefix have no namespace, so x
    // and a:x may stand together. The stored pointers stay good because neither declared nor
    // m_bindings changes during this loop.
    std::vector<std::pair<const std::string*, std::string_view>> qualified;  // namespace, local name
    for (size_t i = 0; i < m_attributes.size(); ++i) {
        const std::string& name = m_attributes[i].name;
        for (size_t j = 0; j < i; ++j)
            if (m_attributes[j].name == name) return false;
        std::string_view prefix = PrefixOf(name);
        if (prefix.empty() || prefix == "xmlns") continue;
        const std::string* ns = Resolve(prefix, declared);
        if (!ns) return false;
        std::string_view local = std::string_view(name).substr(prefix.size() + 1);
        for (const auto& [otherNs, otherLocal] : qualified)
            if (*otherNs == *ns && otherLocal == local) return false;
        qualified.emplace_back(ns, local);
    }
    // Must come before Closed: an empty element then drops its own bindings at once, where the
    // other order would leave them in force for its next sibling.
    m_bindings.insert(m_bindings.end(), declared.begin(), declared.end());
    m_attributes.clear();
    if (empty) Closed();
    m_state = State::Content;
    m_brackets = 0;
    return true;
}

bool MarkupScanner::CloseEndTag() {
    // Names are compared as spelled, prefix included; another prefix for the same namespace does
    // not match.
    if (m_open.empty() || m_open.back() != m_name) return false;
    Closed();
    m_state = State::Content;
    m_brackets = 0;
    return true;
}

// Returns false for a character that cannot follow. Where a character ends a name, the state is
// moved on and Step is called again with it, because the same character also has a meaning in the
// next state.
bool MarkupScanner::Step(uint32_t c, std::string_view bytes) {
    switch (m_state) {
        case State::Content:
            if (c == '<') {
                m_state = State::TagOpen;
                return true;
            }
            if (c == '&') return StartReference(State::Content);
            if (c == '>' && m_brackets >= 2) return false;  // "]]>" may not stand in content
            // Capped at 2, which is all the test needs, so "]]]>" is refused just like "]]>".
            m_brackets = c == ']' ? std::min(m_brackets + 1, 2) : 0;
            return true;
        case State::TagOpen:
            m_name.clear();
            if (c == '/') {
                m_state = State::EndName;
                return true;
            }
            if (c == '!') {
                m_state = State::Declaration;
                return true;
            }
            // The colon is ruled out by itself because the name-character tests let it through;
            // IsQName judges colons further on once the name is whole.
            if (c == ':' || !IsNameStartChar(c)) return false;
            m_name.append(bytes);
            m_state = State::StartName;
            return true;
        case State::StartName:
            if (IsNameChar(c)) {
                m_name.append(bytes);
                return true;
            }
            if (!IsQName(m_name)) return false;
            OpenedTag(m_name);
            return Step(c, bytes);
        case State::InStartTag:
            if (IsSpace(c)) {
                m_spaced = true;
                return true;
            }
            if (c == '>') return CloseStartTag(false);
            if (c == '/') {
                m_state = State::EmptyTagEnd;
                return true;
            }
            // Without white space since the last name or value, a new attribute is refused, as in
            // a="1"b="2".
            if (!m_spaced || c == ':' || !IsNameStartChar(c)) return false;
            m_attributes.push_back({std::string(bytes), std::string()});
            m_state = State::AttributeName;
            return true;
        case State::EmptyTagEnd:
            return c == '>' && CloseStartTag(true);
        case State::AttributeName:
            if (IsNameChar(c)) {
                m_attributes.back().name.append(bytes);
                return true;
            }
            if (!IsQName(m_attributes.back().name)) return false;
            m_state = State::AfterAttributeName;
            return Step(c, bytes);
        case State::AfterAttributeName:
            if (IsSpace(c)) return true;
            if (c != '=') return false;
            m_state = State::BeforeValue;
            return true;
        case State::BeforeValue:
            if (IsSpace(c)) return true;
            if (c != '"' && c != '\'') return false;
            m_quote = static_cast<char>(c);
            m_state = State::Value;
            return true;
        case State::Value:
            if (c == static_cast<uint32_t>(m_quote)) {
                // Asks for fresh white space before another attribute; the end of the tag needs
                // none.
                m_spaced = false;
                m_state = State::InStartTag;
                return true;
            }
            if (c == '<') return false;
            if (c == '&') return StartReference(State::Value);
            m_attributes.back().value.append(bytes);
            return true;
        case State::EndName:
            if (IsNameChar(c)) {
                m_name.append(bytes);
                return true;
            }
            if (!IsQName(m_name)) return false;
            m_state = State::AfterEndName;
            return Step(c, bytes);
        case State::AfterEndName:
            if (IsSpace(c)) return true;
            return c == '>' && CloseEndTag();
        case State::Reference:
            m_name.clear();
            if (c == '#') {
                m_state = State::CharReference;
                return true;
            }
            if (c == ':' || !IsNameStartChar(c)) return false;
            m_name.append(bytes);
            m_state = State::EntityName;
            return true;
        case State::EntityName: {
            if (c != ';') {
                // Bounds the stored name at nine characters, well beyond the longest predefined
                // name, so a reference that never ends cannot grow it.
                if (!IsNameChar(c) || m_name.size() > 8) return false;
                m_name.append(bytes);
                return true;
            }
            // Without a document type, only the predefined entities are declared.
            static const std::pair<const char*, char> predefined[] = {
                {"lt", '<'}, {"gt", '>'}, {"amp", '&'}, {"quot", '"'}, {"apos", '\''}};
            for (const auto& [name, stands] : predefined)
                if (m_name == name) return EndReference(static_cast<unsigned char>(stands));
            return false;
        }
        case State::CharReference:
            m_charCode = 0;
            m_hex = c == 'x';
            m_state = State::CharDigits;
            m_name.clear();
            // An 'x' is used up as the hex mark; anything else is already the first decimal digit
            // and goes through the digit test.
            return m_hex || Step(c, bytes);
        case State::CharDigits: {
            if (c == ';') return !m_name.empty() && EndReference(m_charCode);
            uint32_t digit = c >= '0' && c <= '9'            ? c - '0'
                             : m_hex && c >= 'a' && c <= 'f' ? c - 'a' + 10
                             : m_hex && c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                             : 99;
            if (digit == 99) return false;
            // For "&#x41;" the code goes 4, then 4 * 16 + 1 = 65, the letter A. Testing the limit
            // after each digit keeps the next multiplication far within 32 bits.
            m_charCode = m_charCode * (m_hex ? 16 : 10) + digit;
            m_name += '0';  // counts the digits
            return m_charCode <= 0x10FFFF;
        }
        case State::Declaration: {
            // "<!--" opens a comment, "<![CDATA[" a CDATA section; nothing else is allowed.
            m_name.append(bytes);
            // While the text read so far is a beginning of one of the openings, more is awaited:
            // "-" passes, "[C" passes, "[X" matches neither and is refused.
            for (std::string_view opening : {std::string_view("--"), std::string_view("[CDATA[")}) {
                if (opening.substr(0, m_name.size()) != m_name) continue;
                if (m_name.size() == opening.size()) {
                    m_state = opening == "--" ? State::Comment : State::CData;
                    m_brackets = 0;
                }
                return true;
            }
            return false;
        }
        case State::Comment:
            if (c == '-') m_state = State::CommentDash;
            return true;
        case State::CommentDash:
            // A single dash is ordinary comment text, so the count starts again after any other
            // character.
            m_state = c == '-' ? State::CommentDashes : State::Comment;
            return true;
        case State::CommentDashes:
            // "--" may only end a comment.
            if (c != '>') return false;
            m_state = State::Content;
            m_brackets = 0;
            return true;
        case State::CData:
            // Two or more brackets before '>' end the section, so in "]]]>" the first bracket is
            // data.
            if (c == '>' && m_brackets >= 2) {
                m_state = State::Content;
                m_brackets = 0;
                return true;
            }
            m_brackets = c == ']' ? std::min(m_brackets + 1, 2) : 0;
            return true;
        case State::Failed:
            return false;
    }
    return false;
}

}  // namespace velt
