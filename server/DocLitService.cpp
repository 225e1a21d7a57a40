/*
 * Answers a document/literal request in two steps. While the envelope is parsed, the reader made
 * here validates the operation element and builds its tree; Answer then finds that reader in the
 * request, asks for its verdict and hands its tree to the operation's function, whose result
 * becomes the children of the response. The reader refers to the thread's validation run and to
 * this service's type table, so the service must outlive it.
 */
#include "DocLitService.h"

#include "EmbeddedWsdl.h"
#include "RequestDeadline.h"
#include "RequestRejected.h"
#include "RequestText.h"

#include <stdexcept>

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

// The order of the members matters: the type table views the keys of m_simpleElements, so it is
// built from the member after the move, and the validator comes last because it uses the name and
// the types.
DocLitService::DocLitService(std::string name, std::map<std::string, Reply> operations, SimpleElements simpleElements,
                             RequestRules rules)
    : m_name(std::move(name)),
      m_operations(operations.begin(), operations.end()),
      m_simpleElements(std::move(simpleElements)),
      m_simpleTypeByName(m_simpleElements.begin(), m_simpleElements.end()),
      m_rules(rules),
      m_validator(EmbeddedWsdl(m_name + ".wsdl"), m_name, BinaryStandIns(m_simpleElements)) {}

bool DocLitService::HasOperation(std::string_view operation) const {
    return m_operations.find(operation) != m_operations.end();
}

std::unique_ptr<ElementEvents> DocLitService::OperationReader() const {
    return std::make_unique<DocLitReading>(m_validator.ThreadRun(), m_simpleTypeByName);
}

XmlElement DocLitService::Answer(const SoapEnvelope& request) const {
    auto* reading = dynamic_cast<DocLitReading*>(request.operationReader.get());
    if (!reading) throw std::logic_error(m_name + ": the request was not read by the service's OperationReader");
    if (!request.independentElements.empty())
        throw RequestRejected("a document/literal Body must hold exactly one element");
    if (EncodingStyleAt(request.operation))
        throw RequestRejected("a document/literal request carries no SOAP-ENV:encodingStyle");
    if (std::optional<std::string> error = reading->ValidationError())
        throw RequestRejected("request does not match the schema: " + *error);

    CheckRequestTime();
    const std::string operation = LocalName(request.operation);
    XmlElement response(operation + "Response");
    // The operation must be one that HasOperation accepts, since the lookup relies on finding it.
    // The tree is moved out of the reading, so a request is answered once.
    response.children = m_operations.find(operation)->second(reading->TakeTree());
    return response;
}

DocLitService::Reply EchoEachChildAs(std::string resultName) {
    return [resultName = std::move(resultName)](XmlElement request) {
        // The new name borrows from the string held in this function object, which must therefore
        // outlive the reply.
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
