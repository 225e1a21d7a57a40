// Untrusted XML parsed with libxml2 (no DTD, no entities, nothing loaded), and small helpers
// over its nodes.
#pragma once

#include <libxml/tree.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace velt::server {

struct XmlDocFree {
    void operator()(xmlDoc* doc) const { xmlFreeDoc(doc); }
};
using XmlDocPtr = std::unique_ptr<xmlDoc, XmlDocFree>;

// One element's start as the parser hands it over.
struct ElementStart {
    const xmlChar* localName;
    const xmlChar* prefix;
    const xmlChar* uri;
    int namespaceCount;  // the prefix and URI of each namespace the element declares
    const xmlChar** namespaces;
    int attributeCount;  // the local name, prefix, URI, value and value's end of each
    const xmlChar** attributes;
};

// What reads an element's subtree as it is parsed, in place of the tree. The names and texts
// it is handed live only as long as the call.
class ElementEvents {
public:
    virtual ~ElementEvents() = default;
    // The claimed element's own start comes with its node; its descendants' come without.
    virtual void StartElement(const xmlNode* claimed, const ElementStart& start) = 0;
    virtual void Characters(const xmlChar* text, int length) = 0;
    virtual void EndElement(const xmlChar* localName, const xmlChar* prefix, const xmlChar* uri) = 0;
};

// Which element an ElementEvents reads: asked of each element as it is started, with its
// attributes and its ancestors in the tree.
using SubtreeClaim = bool (*)(const xmlNode* element);

// Parses untrusted XML: no DTD at all (a DOCTYPE is refused before any declaration in it is
// read), no entity expansion, no network or file access. Throws RequestRejected. With a
// claim, the first element it claims is handed to events with all its content, which the
// tree does not get: the element stays in the tree without children. What events throws
// stops the parse and is thrown on.
XmlDocPtr ParseUntrustedXml(std::string_view text, SubtreeClaim claim = nullptr, ElementEvents* events = nullptr);

// Helpers over libxml2 nodes.
bool IsElement(const xmlNode* node, const char* namespaceUri, const char* localName);
std::string LocalName(const xmlNode* node);
std::string NamespaceOf(const xmlNode* node);  // empty when unqualified
std::string TextContent(const xmlNode* node);
bool HasElementChildren(const xmlNode* node);
// The element children of node; throws RequestRejected if node also holds non-blank text.
std::vector<xmlNode*> ElementChildren(const xmlNode* node);
// An attribute's value, or nullptr-equivalent (false) when absent.
bool GetAttribute(const xmlNode* node, const char* namespaceUri, const char* localName, std::string& value);

}  // namespace velt::server
