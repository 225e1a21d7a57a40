#include "DocLitService.h"

#include "EmbeddedWsdl.h"
#include "RequestDeadline.h"
#include "RequestRejected.h"
#include "RequestText.h"

namespace velt::server {
namespace {

// The binary values' lexical form is checked by their canonical form, more strictly than
// libxml2 checks it; the validation sees a short valid value in their place.
TextStandIns BinaryStandIns(const DocLitService::SimpleElements& simpleElements) {
    TextStandIns standIns;
    for (const auto& [name, type] : simpleElements) {
        if (type == SimpleType::Base64Binary) standIns.emplace_back(name, "AAAA");
        if (type == SimpleType::HexBinary) standIns.emplace_back(name, "00");
    }
    return standIns;
}

}  // namespace

DocLitService::DocLitService(std::string name, std::map<std::string, Reply> operations, SimpleElements simpleElements,
                             RequestRules rules)
    : m_name(std::move(name)),
      m_operations(operations.begin(), operations.end()),
      m_simpleElements(std::move(simpleElements)),
      m_simpleTypeByName(m_simpleElements.begin(), m_simpleElements.end()),
      m_rules(rules),
      m_validator(EmbeddedWsdl(m_name + ".wsdl"), m_name, BinaryStandIns(m_simpleElements)) {}

XmlElement DocLitService::CanonicalTree(const xmlNode* node) const {
    CheckRequestTime();
    // The request's document outlives the reply written from this tree.
    XmlElement element(XmlName::Borrowed(reinterpret_cast<const char*>(node->name)));
    if (HasElementChildren(node)) {
        const std::vector<xmlNode*> children = ElementChildren(node);
        element.children.reserve(children.size());
        for (const xmlNode* child : children) element.children.push_back(CanonicalTree(child));
        return element;
    }
    element.text = CanonicalValue(node);
    return element;
}

// The canonical form of a simple value, by the type its element's name has in the schema.
std::string DocLitService::CanonicalValue(const xmlNode* node) const {
    std::string text = TextContent(node);
    const auto simple = m_simpleTypeByName.find(reinterpret_cast<const char*>(node->name));
    if (simple == m_simpleTypeByName.end() || simple->second == SimpleType::String) return text;
    std::optional<std::string> canonical = CanonicalText(simple->second, text);
    if (!canonical)
        throw RequestRejected(SafeText(LocalName(node)) + ": " + Quoted(text) +
                              " is not an xsd:" + SchemaTypeName(simple->second));
    return std::move(*canonical);
}

bool DocLitService::HasOperation(std::string_view operation) const {
    return m_operations.find(operation) != m_operations.end();
}

XmlElement DocLitService::Answer(const SoapEnvelope& request) const {
    if (!request.independentElements.empty())
        throw RequestRejected("a document/literal Body must hold exactly one element");
    if (EncodingStyleAt(request.operation))
        throw RequestRejected("a document/literal request carries no SOAP-ENV:encodingStyle");
    if (std::optional<std::string> error = m_validator.Validate(request.operation))
        throw RequestRejected("request does not match the schema: " + *error);

    CheckRequestTime();
    const std::string operation = LocalName(request.operation);
    XmlElement response(operation + "Response");
    response.children = m_operations.find(operation)->second(CanonicalTree(request.operation));
    return response;
}

DocLitService::Reply EchoEachChildAs(std::string resultName) {
    return [resultName = std::move(resultName)](XmlElement request) {
        for (XmlElement& child : request.children) child.name = XmlName::Borrowed(resultName);
        return std::move(request.children);
    };
}

const XmlElement& ChildNamed(const XmlElement& parent, const std::string& name) {
    for (const XmlElement& child : parent.children) {
        if (child.name == name) return child;
    }
    throw RequestRejected(SafeText(parent.name) + " lacks " + name);
}

}  // namespace velt::server
