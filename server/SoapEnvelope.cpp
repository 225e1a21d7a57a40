/*
 * Parses a request and checks its shape from the root inwards, throwing RequestRejected at the
 * first departure. The operation element is recognised twice: during the parse, so that a reader
 * can take its content as events, and again in the finished tree, where the result's pointers are
 * picked out. Those pointers lead into the document the result holds.
 */
#include "SoapEnvelope.h"

#include "RequestRejected.h"
#include "RequestText.h"
#include "SoapNamespaces.h"

namespace velt::server {
namespace {

constexpr const char* kSoap12EnvelopeNs = "http://www.w3.org/2003/05/soap-envelope";

// Header entries are never processed, so one that must be understood cannot be.
void CheckHeader(const xmlNode* header) {
    for (const xmlNode* entry : ElementChildren(header)) {
        std::string mustUnderstand;
        // Any other value, such as "0", lets the entry pass unread.
        if (GetAttribute(entry, kEnvelopeNs, "mustUnderstand", mustUnderstand) &&
            (mustUnderstand == "1" || mustUnderstand == "true")) {
            throw RequestRejected("header entry " + SafeText(LocalName(entry)) + " is not understood",
                                  RequestRejected::Code::MustUnderstand);
        }
    }
}

// The operation element, as it is started: the first element of a SOAP 1.1 Body that is the
// child of the document's SOAP 1.1 Envelope.
bool IsOperationElement(const xmlNode* element) {
    const xmlNode* body = element->parent;
    if (!IsElement(body, kEnvelopeNs, "Body")) return false;
    const xmlNode* envelope = body->parent;
    if (!IsElement(envelope, kEnvelopeNs, "Envelope") || !envelope->parent ||
        envelope->parent->type != XML_DOCUMENT_NODE)
        return false;
    // Text and comments may come before the operation; only an earlier element rules this one out.
    for (const xmlNode* before = element->prev; before; before = before->prev) {
        if (before->type == XML_ELEMENT_NODE) return false;
    }
    return true;
}

}  // namespace

SoapEnvelope ReadSoapEnvelope(std::string_view text, std::unique_ptr<ElementEvents> operationReader) {
    SoapEnvelope message;
    message.size = text.size();
    // The parse borrows the reader through a raw pointer, so ownership moves into the result only
    // afterwards. Without a reader nothing is claimed and the whole content lands in the tree.
    message.doc = ParseUntrustedXml(text, IsOperationElement, operationReader.get());
    message.operationReader = std::move(operationReader);
    message.envelope = xmlDocGetRootElement(message.doc.get());
    if (IsElement(message.envelope, kSoap12EnvelopeNs, "Envelope"))
        throw RequestRejected("only SOAP 1.1 envelopes are served", RequestRejected::Code::VersionMismatch);
    if (!IsElement(message.envelope, kEnvelopeNs, "Envelope"))
        throw RequestRejected("the document is not a SOAP 1.1 envelope", RequestRejected::Code::VersionMismatch);

    std::vector<xmlNode*> parts = ElementChildren(message.envelope);
    std::size_t next = 0;
    // A Header counts only in first place. With Header and Body, next ends at 2, with a Body alone
    // at 1; either must then equal the number of parts.
    if (next < parts.size() && IsElement(parts[next], kEnvelopeNs, "Header")) CheckHeader(parts[next++]);
    if (next >= parts.size() || !IsElement(parts[next], kEnvelopeNs, "Body"))
        throw RequestRejected("the envelope has no Body");
    message.body = parts[next++];
    if (next != parts.size())
        throw RequestRejected("unexpected element " + SafeText(LocalName(parts[next])) + " after the Body");

    std::vector<xmlNode*> content = ElementChildren(message.body);
    if (content.empty()) throw RequestRejected("the Body holds no operation element");
    message.operation = content.front();
    message.independentElements.assign(content.begin() + 1, content.end());
    return message;
}

std::optional<std::string> EncodingStyleAt(const xmlNode* node) {
    // The nearest attribute wins, even an empty one; the document node above the root ends the
    // walk.
    for (; node && node->type == XML_ELEMENT_NODE; node = node->parent) {
        std::string style;
        if (GetAttribute(node, kEnvelopeNs, "encodingStyle", style)) return style;
    }
    return std::nullopt;
}

}  // namespace velt::server
