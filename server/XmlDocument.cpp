#include "XmlDocument.h"

#include "RequestRejected.h"

#include <libxml/parser.h>
#include <libxml/xmlerror.h>

#include <cstring>
#include <vector>

namespace velt::server {
namespace {

struct ParserCtxtFree {
    void operator()(xmlParserCtxt* ctxt) const { xmlFreeParserCtxt(ctxt); }
};

struct ParseState {
    bool sawDoctype = false;
};

void RefuseDoctype(void* context, const xmlChar*, const xmlChar*, const xmlChar*) {
    auto* ctxt = static_cast<xmlParserCtxt*>(context);
    static_cast<ParseState*>(ctxt->_private)->sawDoctype = true;
    xmlStopParser(ctxt);
}

std::string LastErrorText(xmlParserCtxt* ctxt) {
    const xmlError* error = xmlCtxtGetLastError(ctxt);
    if (!error || !error->message) return "not well-formed";
    std::string message = error->message;
    while (!message.empty() && (message.back() == '\n' || message.back() == ' ')) message.pop_back();
    return message + " (line " + std::to_string(error->line) + ")";
}

bool IsBlank(const xmlChar* text) {
    for (; text && *text; ++text) {
        if (*text != ' ' && *text != '\t' && *text != '\n' && *text != '\r') return false;
    }
    return true;
}

}  // namespace

XmlDocPtr ParseUntrustedXml(std::string_view text) {
    if (text.size() > static_cast<std::size_t>(INT32_MAX)) throw RequestRejected("request too large");
    std::unique_ptr<xmlParserCtxt, ParserCtxtFree> ctxt(xmlNewParserCtxt());
    if (!ctxt) throw std::runtime_error("out of memory");
    ParseState state;
    ctxt->_private = &state;
    ctxt->sax->internalSubset = RefuseDoctype;
    ctxt->sax->externalSubset = RefuseDoctype;
    const int options = XML_PARSE_NONET | XML_PARSE_NOCDATA | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;
    XmlDocPtr doc(xmlCtxtReadMemory(ctxt.get(), text.data(), static_cast<int>(text.size()), nullptr, nullptr, options));
    if (state.sawDoctype || (doc && (doc->intSubset || doc->extSubset)))
        throw RequestRejected("a DOCTYPE is not allowed in a SOAP message");
    if (!doc || !ctxt->wellFormed) throw RequestRejected("request is not well-formed XML: " + LastErrorText(ctxt.get()));
    return doc;
}

bool IsElement(const xmlNode* node, const char* namespaceUri, const char* localName) {
    if (!node || node->type != XML_ELEMENT_NODE) return false;
    if (std::strcmp(reinterpret_cast<const char*>(node->name), localName) != 0) return false;
    return NamespaceOf(node) == (namespaceUri ? namespaceUri : "");
}

std::string LocalName(const xmlNode* node) {
    return reinterpret_cast<const char*>(node->name);
}

std::string NamespaceOf(const xmlNode* node) {
    return node->ns && node->ns->href ? reinterpret_cast<const char*>(node->ns->href) : "";
}

std::string TextContent(const xmlNode* node) {
    xmlChar* content = xmlNodeGetContent(node);
    std::string text = content ? reinterpret_cast<const char*>(content) : "";
    xmlFree(content);
    return text;
}

bool HasElementChildren(const xmlNode* node) {
    for (const xmlNode* child = node->children; child; child = child->next) {
        if (child->type == XML_ELEMENT_NODE) return true;
    }
    return false;
}

std::vector<xmlNode*> ElementChildren(const xmlNode* node) {
    std::vector<xmlNode*> elements;
    for (xmlNode* child = node->children; child; child = child->next) {
        if (child->type == XML_ELEMENT_NODE) {
            elements.push_back(child);
        } else if ((child->type == XML_TEXT_NODE || child->type == XML_CDATA_SECTION_NODE) && !IsBlank(child->content)) {
            throw RequestRejected("unexpected text inside element " + LocalName(node));
        }
    }
    return elements;
}

bool GetAttribute(const xmlNode* node, const char* namespaceUri, const char* localName, std::string& value) {
    xmlChar* raw = namespaceUri
        ? xmlGetNsProp(node, reinterpret_cast<const xmlChar*>(localName), reinterpret_cast<const xmlChar*>(namespaceUri))
        : xmlGetNoNsProp(node, reinterpret_cast<const xmlChar*>(localName));
    if (!raw) return false;
    value = reinterpret_cast<const char*>(raw);
    xmlFree(raw);
    return true;
}

}  // namespace velt::server
