/*
 * Binds each namespace of a message to one prefix and writes the declarations in binding order.
 * The map owns all text, and m_order points at its keys; both stay put as the map grows, so
 * pointers handed out remain good while the table lives.
 */
#include "NamespaceTable.h"

#include "Namespaces.h"
#include "XmlEscape.h"

namespace velt {

const char* NamespaceTable::PrefixFor(const std::string& ns) {
    auto found = m_prefixes.find(ns);
    if (found != m_prefixes.end()) return found->second.c_str();
    std::string escaped;
    if (ns.empty() || !IsUriReference(ns) || !AppendEscaped(escaped, ns, true)) return nullptr;
    std::string prefix = ns == kEnvelopeNs        ? "SOAP-ENV"
                         : ns == kEncodingNs       ? "SOAP-ENC"
                         : ns == kSchemaNs         ? "xsd"
                         : ns == kSchemaInstanceNs ? "xsi"
                                                   : "";
    // Counted only here, after the checks: a refused namespace or a well-known one uses up no
    // number.
    if (prefix.empty()) prefix = "ns" + std::to_string(++m_numbered);
    auto inserted = m_prefixes.emplace(ns, prefix).first;
    m_order.push_back(&inserted->first);
    return inserted->second.c_str();
}

const std::string* NamespaceTable::NamespaceOf(std::string_view prefix) const {
    for (const std::string* ns : m_order)
        if (m_prefixes.at(*ns) == prefix) return ns;
    return nullptr;
}

void NamespaceTable::AppendDeclarations(std::string& out) const {
    for (const std::string* ns : m_order) {
        out += " xmlns:";
        out += m_prefixes.at(*ns);
        out += "=\"";
        // The result needs no test, since PrefixFor binds only namespaces that escape without
        // error.
        AppendEscaped(out, *ns, true);
        out += '"';
    }
}

}  // namespace velt
