#pragma once

#include "ReplyWriter.h"
#include "SoapEnvelope.h"
#include "XmlElement.h"

#include <string>
#include <string_view>

namespace velt::server {

// One echo service. Its name is both the last segment of its path (/velt/<name>) and the
// prefix of its SOAPAction values (<name>#<operation>).
class EchoService {
public:
    virtual ~EchoService() = default;

    virtual const std::string& Name() const = 0;
    virtual EnvelopeStyle Style() const = 0;
    virtual bool HasOperation(std::string_view operation) const = 0;

    // Checks a request for one of its operations against the service description and returns
    // the response wrapper (unprefixed name, e.g. "echoStringResponse"). Throws RequestRejected.
    virtual XmlElement Answer(const SoapEnvelope& request) const = 0;
};

}  // namespace velt::server
