// SOAP envelopes for tests, the replies a test server sends and the requests a test posts.
// The Envelope element declares SOAP-ENV, SOAP-ENC, xsd, xsi and ns2 (the interop types),
// so that typed values and records need no declarations of their own.
#pragma once

#include <string>
#include <utility>

namespace velt::test {

inline constexpr const char* kSoapEnvelopeNs = "http://schemas.xmlsoap.org/soap/envelope/";
inline constexpr const char* kSoap12EnvelopeNs = "http://www.w3.org/2003/05/soap-envelope";
inline constexpr const char* kSoapEncodingNs = "http://schemas.xmlsoap.org/soap/encoding/";
inline constexpr const char* kInteropOperationsNs = "http://soapinterop.org/";
inline constexpr const char* kInteropTypesNs = "http://soapinterop.org/xsd";

struct EnvelopeParts {
    std::string prolog;                        // before the Envelope: an XML declaration, a DOCTYPE
    std::string envelopeNs = kSoapEnvelopeNs;  // the namespace SOAP-ENV stands for
    std::string envelopeAttributes;            // on the Envelope, after the declarations
    std::string header;                        // before the Body: a Header element
    std::string bodyAttributes;                // on the Body
};

inline EnvelopeParts WithProlog(std::string prolog) {
    EnvelopeParts parts;
    parts.prolog = std::move(prolog);
    return parts;
}

inline EnvelopeParts WithEnvelopeAttributes(std::string attributes) {
    EnvelopeParts parts;
    parts.envelopeAttributes = std::move(attributes);
    return parts;
}

// The envelope whose Body holds `body`.
inline std::string Envelope(const std::string& body, const EnvelopeParts& parts = {}) {
    return parts.prolog + "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"" + parts.envelopeNs + "\" xmlns:SOAP-ENC=\"" +
           kSoapEncodingNs +
           "\" xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\""
           " xmlns:ns2=\"" +
           kInteropTypesNs + "\"" + parts.envelopeAttributes + ">" + parts.header + "<SOAP-ENV:Body" +
           parts.bodyAttributes + ">" + body + "</SOAP-ENV:Body></SOAP-ENV:Envelope>";
}

// The element `name` (prefix ns1, bound to `ns` on it) holding `content`.
inline std::string Wrapped(const std::string& name, const std::string& content,
                           const std::string& ns = kInteropOperationsNs, const std::string& attributes = "") {
    return "<ns1:" + name + " xmlns:ns1=\"" + ns + "\"" + attributes + ">" + content + "</ns1:" + name + ">";
}

// A reply whose response wrapper `wrapper` holds `results`.
inline std::string ResponseEnvelope(const std::string& wrapper, const std::string& results) {
    return Envelope(Wrapped(wrapper, results));
}

// A reply that is a Fault.
inline std::string FaultEnvelope(const std::string& faultstring = "scripted fault") {
    return Envelope("<SOAP-ENV:Fault><faultcode>SOAP-ENV:Server</faultcode><faultstring>" + faultstring +
                    "</faultstring></SOAP-ENV:Fault>");
}

}  // namespace velt::test
