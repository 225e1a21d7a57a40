// The interface of one echo service, and the rules by which it reads requests.
#pragma once

#include "ReplyWriter.h"
#include "SoapEnvelope.h"
#include "XmlElement.h"

#include <memory>
#include <string>
#include <string_view>

namespace velt::server {

// What a service accepts. Soap11: everything SOAP 1.1 allows another toolkit's client (values
// typed by the service description alone, the encoding taken from the binding, parameters
// found by name, an empty or absent SOAPAction). Strict: only the forms the project's own
// clients write (xsi:type on every encoded value, encodingStyle declared, parameters in
// order, the exact SOAPAction), so that they are held to them.
enum class RequestRules { Soap11, Strict };

// One echo service. Its name is both the last segment of its path (/velt/<name>) and the
// prefix of its SOAPAction values (<name>#<operation>).
class EchoService {
public:
    virtual ~EchoService() = default;

    virtual const std::string& Name() const = 0;
    virtual EnvelopeStyle Style() const = 0;
    virtual RequestRules Rules() const = 0;
    virtual bool HasOperation(std::string_view operation) const = 0;

    // What reads a request's operation element as it is parsed, for Answer; none when Answer
    // reads it from the request's tree.
    virtual std::unique_ptr<ElementEvents> OperationReader() const { return nullptr; }

    // Checks a request for one of its operations against the service description and returns
    // the response wrapper (unprefixed name, e.g. "echoStringResponse"). Throws RequestRejected.
    // Its names may borrow from the request's document and the service: write the reply
    // while both live.
    virtual XmlElement Answer(const SoapEnvelope& request) const = 0;
};

}  // namespace velt::server
