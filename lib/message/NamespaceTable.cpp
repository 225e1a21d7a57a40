/*
 * Binds each namespace of a message to a prefix on first request and later writes the bindings out
 * as xmlns attributes, so the declarations are complete only when appended after the last prefix
 * was handed out.
 */
#include "message/NamespaceTable.h"

#include "SoapNamespaces.h"
#include "XmlText.h"
#include "message/XmlNames.h"

namespace velt {

const char* NamespaceTable::PrefixFor(std::string_view ns) {
    for (const Binding& binding : m_bindings)
        if (binding.ns == ns) return binding.prefix.c_str();
    // Checking and escaping come before the binding is made, so a refused namespace leaves no
    // entry and uses up no number: ns1, then a refusal, then a good one gives ns2.
    std::string escaped;
    if (ns.empty() || !IsUriReference(ns) || !AppendXmlEscaped(escaped, ns, true)) return nullptr;
    std::string prefix = ns == kEnvelopeNs         ? "SOAP-ENV"
                         : ns == kEncodingNs       ? "SOAP-ENC"
                         : ns == kSchemaNs         ? "xsd"
                         : ns == kSchemaInstanceNs ? "xsi"
                                                   : "ns" + std::to_string(++m_numbered);
    m_bindings.push_back({std::string(ns), std::move(prefix), std::move(escaped)});
    return m_bindings.back().prefix.c_str();
}

const std::string* NamespaceTable::NamespaceOf(std::string_view prefix) const {
    for (const Binding& binding : m_bindings)
        if (binding.prefix == prefix) return &binding.ns;
    return nullptr;
}

void NamespaceTable::AppendDeclarations(std::string& out) const {
    for (const Binding& binding : m_bindings) {
        out += " xmlns:";
        out += binding.prefix;
        out += "=\"";
        out += binding.escaped;
        out += '"';
    }
}

}  // namespace velt
