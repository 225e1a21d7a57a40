// A SOAP 1.1 request envelope parsed and its structure checked: Envelope, Body, operation.
#pragma once

#include "XmlDocument.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace velt::server {

// A parsed SOAP 1.1 request. The operation element is the first element of the Body; any
// further ones are the independent values of an encoded request (multi-reference values).
struct SoapEnvelope {
    XmlDocPtr doc;
    xmlNode* envelope = nullptr;
    xmlNode* body = nullptr;
    xmlNode* operation = nullptr;
    std::vector<xmlNode*> independentElements;
    std::size_t size = 0;  // of the request text, in bytes
    // What read the operation element's content as it was parsed, when one was given: the
    // element is then in the tree without it.
    std::unique_ptr<ElementEvents> operationReader;
};

// Parses and checks the envelope structure; throws RequestRejected. An operation reader
// gets the operation element's content in place of the tree.
SoapEnvelope ReadSoapEnvelope(std::string_view text, std::unique_ptr<ElementEvents> operationReader = nullptr);

// The SOAP-ENV:encodingStyle in force at node (set on it or on an ancestor), if any.
std::optional<std::string> EncodingStyleAt(const xmlNode* node);

}  // namespace velt::server
