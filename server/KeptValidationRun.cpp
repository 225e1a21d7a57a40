#include "KeptValidationRun.h"

#include <cstring>

namespace velt::server {
namespace {

// Ends the run after this many elements, which drops the names libxml2 keeps of them (the
// QNames of xsi:type values); the lock is then taken once per this many requests.
constexpr int kElementsPerRun = 100;

void NoteError(void* run, xmlErrorPtr error) {
    if (error && error->level >= XML_ERR_ERROR) *static_cast<bool*>(run) = true;
}

const xmlChar* Empty() { return reinterpret_cast<const xmlChar*>(""); }

}  // namespace

KeptValidationRun::KeptValidationRun(xmlSchema* schema) : m_schema(schema) {}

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
        xmlSchemaSetValidStructuredErrors(m_context, NoteError, &m_sawError);
    }
    m_sax = nullptr;
    m_userData = nullptr;
    m_plug = xmlSchemaSAXPlug(m_context, &m_sax, &m_userData);
    if (!m_plug || !m_sax || !m_sax->startElementNs || !m_sax->endElementNs || !m_sax->characters) {
        End();
        return false;
    }
    m_elements = 0;
    m_sawError = false;
    return true;
}

void KeptValidationRun::End() {
    if (m_plug) xmlSchemaSAXUnplug(m_plug);
    m_plug = nullptr;
}

bool KeptValidationRun::Accepts(const xmlNode* element) {
    if (m_plug && m_elements >= kElementsPerRun) End();
    if (!m_plug && !Begin()) return false;
    ++m_elements;
    const bool fed = Feed(element, true);
    if (fed && !m_sawError && xmlSchemaIsValid(m_context) == 1) return true;
    // A run that has seen an error, or an element it could not take, is not trusted further.
    End();
    return false;
}

// The start event's namespaces: those the element declares, and for the root every one in
// scope, since the run has not seen its ancestors. The nearest declaration of a prefix wins.
void KeptValidationRun::CollectNamespaces(const xmlNode* element, bool isRoot) {
    m_namespaces.clear();
    for (const xmlNode* node = element; node && node->type == XML_ELEMENT_NODE; node = isRoot ? node->parent : nullptr) {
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

bool KeptValidationRun::Feed(const xmlNode* element, bool isRoot) {
    CollectNamespaces(element, isRoot);
    const int namespaceCount = static_cast<int>(m_namespaces.size() / 2);

    // Attribute values as the SAX layer hands them over: it turns "&#38;" back into "&", so
    // every "&" of the tree's decoded value goes in that way. The values are sized first, so
    // that the event's pointers into them stay where they are.
    std::size_t attributeCount = 0;
    for (const xmlAttr* attribute = element->properties; attribute; attribute = attribute->next) ++attributeCount;
    m_values.resize(attributeCount);
    m_attributes.clear();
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
    // Past the first error the rest is not looked at: the tree validation judges the element
    // again anyway, and would otherwise follow a whole invalid request a second time.
    if (m_sawError) return false;
    for (const xmlNode* child = element->children; child; child = child->next) {
        if (m_sawError) return false;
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
    m_sax->endElementNs(m_userData, element->name, prefix, uri);
    return true;
}

}  // namespace velt::server
