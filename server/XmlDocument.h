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

// Parses untrusted XML: no DTD at all (a DOCTYPE is refused before any declaration in it is
// read), no entity expansion, no network or file access. Throws RequestRejected.
XmlDocPtr ParseUntrustedXml(std::string_view text);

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
