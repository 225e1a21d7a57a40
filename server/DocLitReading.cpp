/*
 * Passes the parser's events for one element on to the schema validation and, on the way, grows a
 * tree of canonical values from them. The path of open elements leads from the root to the
 * innermost: a start lengthens it, an end shortens it and settles the element's text, and the tree
 * is complete when the path is empty again. Problems met here are noted rather than thrown, so
 * parsing runs on. The caller asks for the validation error first, then takes the tree, which is
 * where a noted problem is thrown.
 */
#include "DocLitReading.h"

#include "RequestRejected.h"
#include "RequestText.h"

#include <algorithm>
#include <cstdint>

namespace velt::server {
namespace {

bool IsBlank(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; });
}

}  // namespace

DocLitReading::DocLitReading(KeptValidationRun& validation, const SimpleTypes& simpleTypes)
    : m_validation(validation), m_simpleTypes(simpleTypes) {}

DocLitReading::~DocLitReading() {
    if (m_judged) return;
    try {
        m_validation.Verdict();
    } catch (...) {
        // Out of memory: the run's next element finds it unfinished and ends it.
    }
}

std::optional<std::string> DocLitReading::ValidationError() {
    m_judged = true;
    return m_validation.Verdict();
}

const DocLitReading::Name& DocLitReading::NameOf(const xmlChar* localName) {
    // Names whose pointers fall to one slot merely replace each other there, since a hit needs the
    // very pointer: 0x1000 and 0x1080 both give slot 0.
    auto& recent = m_recentNames[(reinterpret_cast<std::uintptr_t>(localName) >> 3) % kRecentNames];
    if (recent.first == localName) return *recent.second;
    auto found = m_names.find(localName);
    if (found == m_names.end()) {
        // The Name views this text, so it must not move: a deque leaves its elements in place as
        // it grows at the end, where a vector would not.
        const std::string& text = m_nameTexts.emplace_back(reinterpret_cast<const char*>(localName));
        const auto simple = m_simpleTypes.find(text);
        const SimpleType* type =
            simple == m_simpleTypes.end() || simple->second == SimpleType::String ? nullptr : &simple->second;
        found = m_names.emplace(localName, Name{text, type}).first;
    }
    // Growth of the map leaves its entries where they are, so the slot's pointer stays good.
    recent = {localName, &found->second};
    return found->second;
}

// Only the first problem is the request's reason; the validation's verdict comes before it.
void DocLitReading::Reject(std::string reason) {
    if (!m_firstProblem) m_firstProblem = std::move(reason);
}

bool DocLitReading::Abandoned() {
    if (m_abandoned || !m_validation.Failed()) return m_abandoned;
    m_abandoned = true;
    m_open.clear();
    m_tree.reset();
    return true;
}

// Each element's text is the validation's, read before the event that feeds it on.
void DocLitReading::StartElement(const xmlNode* claimed, const ElementStart& start) {
    if (!Abandoned() && !m_open.empty() && !IsBlank(m_validation.PendingText()))
        Reject("unexpected text inside element " + std::string(m_open.back()->name.View()));
    m_validation.StartElement(claimed, start);
    if (Abandoned()) return;
    const XmlName name = XmlName::Borrowed(NameOf(start.localName).text);
    if (m_open.empty()) {
        m_open.push_back(&m_tree.emplace(name));
        return;
    }
    XmlElement& parent = *m_open.back();
    // A record's few members in one block, not three.
    if (parent.children.empty()) parent.children.reserve(4);
    m_open.push_back(&parent.children.emplace_back(name));
}

void DocLitReading::Characters(const xmlChar* text, int length) { m_validation.Characters(text, length); }

void DocLitReading::EndElement(const xmlChar* localName, const xmlChar* prefix, const xmlChar* uri) {
    if (!Abandoned() && !m_open.empty()) {
        XmlElement& element = *m_open.back();
        m_open.pop_back();
        const std::string_view text = m_validation.PendingText();
        if (m_validation.PendingHadChild()) {
            if (!IsBlank(text)) Reject("unexpected text inside element " + std::string(element.name.View()));
        } else if (const SimpleType* type = NameOf(localName).type) {
            if (std::optional<std::string> canonical = CanonicalText(*type, text))
                element.text = std::move(*canonical);
            else
                Reject(SafeText(element.name.View()) + ": " + Quoted(text) + " is not an xsd:" + SchemaTypeName(*type));
        } else {
            element.text = text;
        }
        m_complete = m_open.empty();
    }
    m_validation.EndElement(localName, prefix, uri);
    // Called for its effect: this end may be what failed the validation, and the tree is then
    // dropped at once, even after the root's end.
    Abandoned();
}

XmlElement DocLitReading::TakeTree() {
    // Tested first, as the tree is already gone in that case. The tree is moved out below, so it
    // can be taken once.
    if (m_abandoned) throw RequestRejected("request does not match the schema");
    if (m_firstProblem) throw RequestRejected(*m_firstProblem);
    if (!m_complete) throw RequestRejected("the operation element was not read to its end");
    return std::move(*m_tree);
}

}  // namespace velt::server
