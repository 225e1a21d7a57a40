// The namespace prefixes of one message being written. Every prefix handed out is declared
// on the Envelope, so it is in scope wherever the body uses it.
#pragma once

#include <deque>
#include <string>
#include <string_view>

namespace velt {

class NamespaceTable {
public:
    // The prefix bound to `ns`, binding the next free one on first use: the usual prefix of
    // the SOAP and schema namespaces, ns1, ns2, ... for the others. The table owns the text.
    // Null for an empty namespace and for one that is not a URI reference XML can carry.
    const char* PrefixFor(std::string_view ns);

    // The namespace bound to `prefix` so far, or null.
    const std::string* NamespaceOf(std::string_view prefix) const;

    // ` xmlns:prefix="uri"` for every binding, in the order they were made.
    void AppendDeclarations(std::string& out) const;

private:
    struct Binding {
        std::string ns;
        std::string prefix;
        std::string escaped;  // ns as an attribute value
    };
    // A message binds a handful of namespaces, so a list searched in order is quickest; a
    // deque keeps the prefixes handed out where they are as it grows.
    std::deque<Binding> m_bindings;
    int m_numbered = 0;
};

}  // namespace velt
