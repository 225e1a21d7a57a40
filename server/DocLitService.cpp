#include "DocLitService.h"

#include "EmbeddedWsdl.h"
#include "RequestRejected.h"

namespace velt::server {
namespace {

XmlElement LiteralTree(const xmlNode* node) {
    XmlElement element(LocalName(node));
    if (!HasElementChildren(node)) {
        element.text = TextContent(node);
    } else {
        for (const xmlNode* child : ElementChildren(node)) element.children.push_back(LiteralTree(child));
    }
    return element;
}

}  // namespace

DocLitService::DocLitService(std::string name, std::map<std::string, Reply> operations)
    : name_(std::move(name)),
      operations_(operations.begin(), operations.end()),
      validator_(EmbeddedWsdl(name_ + ".wsdl"), name_) {}

bool DocLitService::HasOperation(std::string_view operation) const {
    return operations_.find(operation) != operations_.end();
}

XmlElement DocLitService::Answer(const SoapEnvelope& request) const {
    if (!request.independentElements.empty())
        throw RequestRejected("a document/literal Body must hold exactly one element");
    if (EncodingStyleAt(request.operation))
        throw RequestRejected("a document/literal request carries no SOAP-ENV:encodingStyle");
    if (std::optional<std::string> error = validator_.Validate(request.operation))
        throw RequestRejected("request does not match the schema: " + *error);

    const std::string operation = LocalName(request.operation);
    XmlElement response(operation + "Response");
    response.children = operations_.find(operation)->second(LiteralTree(request.operation));
    return response;
}

const XmlElement& ChildNamed(const XmlElement& parent, const std::string& name) {
    for (const XmlElement& child : parent.children) {
        if (child.name == name) return child;
    }
    throw RequestRejected(parent.name + " lacks " + name);
}

}  // namespace velt::server
