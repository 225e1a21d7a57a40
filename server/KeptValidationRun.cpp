#include "KeptValidationRun.h"

#include "RequestText.h"

#include <cstring>
#include <string_view>

namespace velt::server {
namespace {

// Ends the run after this many elements, which drops the names libxml2 keeps of them (the
// QNames of xsi:type values); the lock is then taken once per this many requests.
constexpr int kElementsPerRun = 100;

// libxml2 words every error it finds in an element before it is handed over; only the first
// is kept, and cut, since a message quotes names and values of the request.
constexpr std::size_t kErrorChars = 400;

constexpr std::size_t kKeptTextBytes = 64 * 1024;

void KeepFirstError(void* sink, xmlErrorPtr error) {
    auto* first = static_cast<std::string*>(sink);
    if (!error || error->level < XML_ERR_ERROR || !first->empty()) return;
    std::string_view message = error->message ? error->message : "invalid";
    while (!message.empty() && (message.back() == '\n' || message.back() == ' ')) message.remove_suffix(1);
    *first = SafeText(message, kErrorChars);
    if (first->empty()) *first = "invalid";
}

const xmlChar* Empty() { return reinterpret_cast<const xmlChar*>(""); }

bool IsBlank(xmlChar c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

}  // namespace

KeptValidationRun::KeptValidationRun(xmlSchema* schema, TextStandIns standIns)
    : m_schema(schema), m_standIns(std::move(standIns)) {}

KeptValidationRun::~KeptValidationRun() {
    End();
    if (m_context) xmlSchemaFreeValidCtxt(m_context);
}

// A run begins and ends on the same context: ending one remakes the context's dictionary,
// beginning one takes no lock.
bool KeptValidationRun::Begin() {
    if (!m_context) {
        m_context = xmlSchemaNewValidCtxt(m_schema);
        if (!m_context) return false;
        xmlSchemaSetValidStructuredErrors(m_context, KeepFirstError, &m_firstError);
    }
    m_sax = nullptr;
    m_userData = nullptr;
    m_plug = xmlSchemaSAXPlug(m_context, &m_sax, &m_userData);
    if (!m_plug || !m_sax || !m_sax->startElementNs || !m_sax->endElementNs || !m_sax->characters) {
        End();
        return false;
    }
    m_elements = 0;
    return true;
}

void KeptValidationRun::End() {
    if (m_plug) xmlSchemaSAXUnplug(m_plug);
    m_plug = nullptr;
}

void KeptValidationRun::StartElement(const xmlNode* claimed, const ElementStart& start) {
    if (claimed) {
        // A run left in an element whose verdict nobody asked for (its parse failed) is not
        // trusted further.
        if (m_feeding) End();
        if (m_plug && m_elements >= kElementsPerRun) End();
        m_feeding = true;
        m_depth = 0;
        m_complete = false;
        m_hadChild = false;
        if (m_text.capacity() > kKeptTextBytes) std::string().swap(m_text);
        m_text.clear();
        m_firstError.clear();
        if (!m_plug && !Begin()) m_firstError = "out of memory";
        ++m_elements;
    }
    if (!m_feeding || !m_firstError.empty()) return;
    FeedText();
    const xmlChar** namespaces = start.namespaces;
    int namespaceCount = start.namespaceCount;
    if (claimed) {
        CollectNamespaces(claimed);
        namespaces = m_namespaces.data();
        namespaceCount = static_cast<int>(m_namespaces.size() / 2);
    }
    ++m_depth;
    m_hadChild = false;
    m_sax->startElementNs(m_userData, start.localName, start.prefix, start.uri, namespaceCount, namespaces,
                          start.attributeCount, 0, start.attributes);
}

void KeptValidationRun::Characters(const xmlChar* text, int length) {
    if (m_feeding && m_firstError.empty()) m_text.append(reinterpret_cast<const char*>(text), length);
}

void KeptValidationRun::EndElement(const xmlChar* localName, const xmlChar* prefix, const xmlChar* uri) {
    if (!m_feeding || !m_firstError.empty()) return;
    if (m_hadChild)
        FeedText();
    else
        FeedSimpleValue(localName);
    if (!m_firstError.empty()) return;
    m_sax->endElementNs(m_userData, localName, prefix, uri);
    m_hadChild = true;  // the parent's
    m_complete = --m_depth == 0;
}

std::optional<std::string> KeptValidationRun::Verdict() {
    const bool complete = m_feeding && m_complete;
    m_feeding = false;
    // The run is kept by its thread: a long value's text is not kept with it.
    if (m_text.capacity() > kKeptTextBytes) std::string().swap(m_text);
    if (complete && m_firstError.empty() && xmlSchemaIsValid(m_context) == 1) return std::nullopt;
    // A run that has seen an error, or an element it could not take, is not trusted further.
    End();
    if (!m_firstError.empty()) return m_firstError;
    return std::string(complete ? "invalid" : "the element was not read to its end");
}

// The text gathered since the innermost element's start or its last child, as it stands.
void KeptValidationRun::FeedText() {
    if (!m_text.empty())
        m_sax->characters(m_userData, reinterpret_cast<const xmlChar*>(m_text.data()), static_cast<int>(m_text.size()));
    m_text.clear();
}

// The text of an element without element children, as one characters event without the
// white space around it, or its stand-in; none when it is only white space.
void KeptValidationRun::FeedSimpleValue(const xmlChar* elementName) {
    std::string_view text = m_text;
    while (!text.empty() && IsBlank(static_cast<xmlChar>(text.front()))) text.remove_prefix(1);
    while (!text.empty() && IsBlank(static_cast<xmlChar>(text.back()))) text.remove_suffix(1);
    if (!text.empty()) {
        if (const std::string* standIn = StandInFor(elementName)) text = *standIn;
        m_sax->characters(m_userData, reinterpret_cast<const xmlChar*>(text.data()), static_cast<int>(text.size()));
    }
    m_text.clear();
}

// The root's start event's namespaces: every one in scope, since the run has not seen its
// ancestors. The nearest declaration of a prefix wins.
void KeptValidationRun::CollectNamespaces(const xmlNode* element) {
    m_namespaces.clear();
    for (const xmlNode* node = element; node && node->type == XML_ELEMENT_NODE; node = node->parent) {
        for (const xmlNs* ns = node->nsDef; ns; ns = ns->next) {
            bool shadowed = false;
            for (std::size_t i = 0; i < m_namespaces.size() && !shadowed; i += 2) {
                const xmlChar* prefix = m_namespaces[i];
                shadowed = prefix == ns->prefix || (prefix && ns->prefix && xmlStrEqual(prefix, ns->prefix));
            }
            if (shadowed) continue;
            m_namespaces.push_back(ns->prefix);
            m_namespaces.push_back(ns->href ? ns->href : Empty());
        }
    }
}

const std::string* KeptValidationRun::StandInFor(const xmlChar* elementName) const {
    const char* name = reinterpret_cast<const char*>(elementName);
    if (!name) return nullptr;
    for (const auto& [standInName, standIn] : m_standIns) {
        // The first letter first: most names differ there, and every leaf is looked up.
        if (standInName[0] == name[0] && std::strcmp(standInName.c_str(), name) == 0) return &standIn;
    }
    return nullptr;
}

}  // namespace velt::server
