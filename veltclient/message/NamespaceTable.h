// The namespace prefixes of one message being written. Every prefix handed out is declared
// on the Envelope, so it is in scope wherever the body uses it.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace velt {

class NamespaceTable {
public:
    // The prefix bound to `ns`, binding the next free one on first use: the usual prefix of
    // the SOAP and schema namespaces, ns1, ns2, ... for the others. The table owns the text.
    const char* PrefixFor(const std::string& ns);

    // The namespace bound to `prefix` so far, or null.
    const std::string* NamespaceOf(std::string_view prefix) const;

    // ` xmlns:prefix="uri"` for every binding, in the order they were made.
    void AppendDeclarations(std::string& out) const;

private:
    std::map<std::string, std::string> m_prefixes;
    std::vector<const std::string*> m_order;  // namespaces, in the order they were bound
    int m_numbered = 0;
};

}  // namespace velt
