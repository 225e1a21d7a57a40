// The base of the document/literal echo services: a request validated against its WSDL's
// schema, then mapped by its operation to the response.
#pragma once

#include "CanonicalForms.h"
#include "DocLitReading.h"
#include "EchoService.h"
#include "SchemaValidator.h"

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace velt::server {

// A document/literal service: a request is valid when its operation element validates
// against the schema of the service's WSDL. Each operation maps the request element (as a
// tree of unqualified elements, each simple value in its canonical form) to the children of
// its response; an echo is one such operation (EchoEachChildAs).
class DocLitService : public EchoService {
public:
    using Reply = std::function<std::vector<XmlElement>(XmlElement request)>;
    // The type of every element that holds a simple value, by its local name: the service's
    // schema gives each such name one type.
    using SimpleElements = std::unordered_map<std::string, SimpleType>;

    // Compiles the schema of the embedded "<name>.wsdl"; throws std::runtime_error.
    DocLitService(std::string name, std::map<std::string, Reply> operations, SimpleElements simpleElements,
                  RequestRules rules);

    const std::string& Name() const override { return m_name; }
    EnvelopeStyle Style() const override { return EnvelopeStyle::Literal; }
    RequestRules Rules() const override { return m_rules; }
    bool HasOperation(std::string_view operation) const override;
    // A DocLitReading, which validates the operation element and makes its tree as it is parsed.
    std::unique_ptr<ElementEvents> OperationReader() const override;
    XmlElement Answer(const SoapEnvelope& request) const override;

private:

    std::string m_name;
    std::map<std::string, Reply, std::less<>> m_operations;
    SimpleElements m_simpleElements;
    // The same, found by a name in place: views of m_simpleElements' keys.
    DocLitReading::SimpleTypes m_simpleTypeByName;
    RequestRules m_rules;
    SchemaValidator m_validator;
};

// The operation that sends back each child of the request element under `resultName`.
DocLitService::Reply EchoEachChildAs(std::string resultName);

// The child of a validated request; throws RequestRejected if it is absent all the same.
const XmlElement& ChildNamed(const XmlElement& parent, const std::string& name);

}  // namespace velt::server
