#include "KeptValidationRun.h"

#include "RequestDeadline.h"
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

bool HasElementChild(const xmlNode* element) {
    for (const xmlNode* child = element->children; child; child = child->next) {
        if (child->type == XML_ELEMENT_NODE) return true;
    }
    return false;
}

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

std::optional<std::string> KeptValidationRun::FirstError(const xmlNode* element) {
    if (m_plug && m_elements >= kElementsPerRun) End();
    if (!m_plug && !Begin()) return std::string("out of memory");
    ++m_elements;
    m_firstError.clear();
    bool fed = false;
    try {
        fed = Feed(element, true);
    } catch (...) {
        End();
        throw;
    }
    if (fed && m_firstError.empty() && xmlSchemaIsValid(m_context) == 1) return std::nullopt;
    // A run that has seen an error, or an element it could not take, is not trusted further.
    End();
    if (!m_firstError.empty()) return m_firstError;
    return std::string(fed ? "invalid" : "the request holds a node the validation does not take");
}

// The start event's namespaces: those the element declares, and for the root every one in
// scope, since the run has not seen its ancestors. The nearest declaration of a prefix wins.
void KeptValidationRun::CollectNamespaces(const xmlNode* element, bool isRoot) {
    m_namespaces.clear();
    for (const xmlNode* node = element; node && node->type == XML_ELEMENT_NODE;
         node = isRoot ? node->parent : nullptr) {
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

const std::string* KeptValidationRun::StandInFor(const xmlNode* element) const {
    const char* elementName = reinterpret_cast<const char*>(element->name);
    for (const auto& [name, standIn] : m_standIns) {
        // The first letter first: most names differ there, and every leaf is looked up.
        if (name[0] == elementName[0] && std::strcmp(name.c_str(), elementName) == 0) return &standIn;
    }
    return nullptr;
}

// The text of an element without element children, as one characters event without the
// white space around it, or its stand-in. One text node, the usual case, is fed in place.
void KeptValidationRun::FeedTrimmedText(const xmlNode* element) {
    const xmlChar* text = nullptr;
    std::size_t length = 0;
    const xmlNode* only = element->children;
    if (only && !only->next && (only->type == XML_TEXT_NODE || only->type == XML_CDATA_SECTION_NODE)) {
        text = only->content;
        length = text ? std::strlen(reinterpret_cast<const char*>(text)) : 0;
    } else {
        m_text.clear();
        for (const xmlNode* child = element->children; child; child = child->next) {
            if ((child->type == XML_TEXT_NODE || child->type == XML_CDATA_SECTION_NODE) && child->content)
                m_text += reinterpret_cast<const char*>(child->content);
        }
        text = reinterpret_cast<const xmlChar*>(m_text.data());
        length = m_text.size();
    }
    while (length > 0 && IsBlank(*text)) ++text, --length;
    while (length > 0 && IsBlank(text[length - 1])) --length;
    if (length == 0) return;
    if (const std::string* standIn = StandInFor(element)) {
        text = reinterpret_cast<const xmlChar*>(standIn->data());
        length = standIn->size();
    }
    m_sax->characters(m_userData, text, static_cast<int>(length));
}

bool KeptValidationRun::Feed(const xmlNode* element, bool isRoot) {
    CheckRequestTime();
    CollectNamespaces(element, isRoot);
    const int namespaceCount = static_cast<int>(m_namespaces.size() / 2);

    // Attribute values as the SAX layer hands them over: it turns "&#38;" back into "&", so
    // every "&" of the tree's decoded value goes in that way. All values are made before any
    // pointer into them is taken, so that none moves while the event is built.
    std::size_t attributeCount = 0;
    for (const xmlAttr* attribute = element->properties; attribute; attribute = attribute->next) ++attributeCount;
    if (m_values.size() < attributeCount) m_values.resize(attributeCount);
    std::size_t index = 0;
    for (const xmlAttr* attribute = element->properties; attribute; attribute = attribute->next, ++index) {
        std::string& value = m_values[index];
        value.clear();
        for (const xmlNode* part = attribute->children; part; part = part->next) {
            if (part->type != XML_TEXT_NODE) return false;
            for (const xmlChar* c = part->content; c && *c; ++c) {
                if (*c == '&')
                    value += "&#38;";
                else
                    value += static_cast<char>(*c);
            }
        }
    }
    m_attributes.clear();
    index = 0;
    for (const xmlAttr* attribute = element->properties; attribute; attribute = attribute->next, ++index) {
        const std::string& value = m_values[index];
        const xmlChar* text = reinterpret_cast<const xmlChar*>(value.data());
        m_attributes.push_back(attribute->name);
        m_attributes.push_back(attribute->ns ? attribute->ns->prefix : nullptr);
        m_attributes.push_back(attribute->ns ? attribute->ns->href : nullptr);
        m_attributes.push_back(text);
        m_attributes.push_back(text + value.size());
    }

    const xmlChar* prefix = element->ns ? element->ns->prefix : nullptr;
    const xmlChar* uri = element->ns ? element->ns->href : nullptr;
    m_sax->startElementNs(m_userData, element->name, prefix, uri, namespaceCount, m_namespaces.data(),
                          static_cast<int>(attributeCount), 0, m_attributes.data());
    // Past the first error the rest is not looked at: its reason is the request's.
    if (!m_firstError.empty()) return false;
    if (!HasElementChild(element)) {
        for (const xmlNode* child = element->children; child; child = child->next) {
            if (child->type != XML_TEXT_NODE && child->type != XML_CDATA_SECTION_NODE &&
                child->type != XML_COMMENT_NODE && child->type != XML_PI_NODE)
                return false;
        }
        FeedTrimmedText(element);
    } else {
        for (const xmlNode* child = element->children; child; child = child->next) {
            if (!m_firstError.empty()) return false;
            switch (child->type) {
                case XML_ELEMENT_NODE:
                    if (!Feed(child, false)) return false;
                    break;
                case XML_TEXT_NODE:
                case XML_CDATA_SECTION_NODE:
                    if (child->content)
                        m_sax->characters(m_userData, child->content,
                                          static_cast<int>(std::strlen(reinterpret_cast<const char*>(child->content))));
                    break;
                case XML_COMMENT_NODE:
                case XML_PI_NODE:
                    break;
                default:
                    return false;
            }
        }
    }
    if (!m_firstError.empty()) return false;
    m_sax->endElementNs(m_userData, element->name, prefix, uri);
    return true;
}

}  // namespace velt::server
