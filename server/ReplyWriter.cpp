/*
 * Builds SOAP envelopes as text by appending to a single string, without a libxml2 tree.
 * EnvelopeStart opens Envelope and Body, AppendElement writes the content by walking the
 * XmlElement tree depth first, and kEnvelopeEnd closes what was opened. Both public functions
 * follow that order and differ in the content and style they pass.
 */
#include "ReplyWriter.h"

#include "RequestDeadline.h"
#include "SoapNamespaces.h"
#include "XmlText.h"

namespace velt::server {
namespace {

// What is escaped was read by libxml2 or written by the canonical forms: XML's characters.
void AppendEscaped(std::string& out, std::string_view text, bool inAttribute) {
    AppendXmlEscaped(out, text, inAttribute, UnfitBytes::Keep);
}

// The wrapper is written in the operations namespace; prefix and declaration come first.
void AppendElement(std::string& out, const XmlElement& element, bool isWrapper = false) {
    // Checked once per element, so a large reply stops soon after the budget is spent; the
    // exception discards the partial text. Faults pass here too: while a RequestDeadline that ran
    // out is still alive on the thread, writing one throws as well.
    CheckRequestTime();
    out += '<';
    if (isWrapper) out += "ns1:";
    // Names go out unescaped, unlike values and text, so they must already be valid XML names.
    out += element.name;
    if (isWrapper) {
        out += " xmlns:ns1=\"";
        out += kOperationsNs;
        out += '"';
    }
    for (const auto& [name, value] : element.attributes) {
        out += ' ';
        out += name;
        out += "=\"";
        AppendEscaped(out, value, true);
        out += '"';
    }
    if (element.text.empty() && element.children.empty()) {
        out += "/>";
        return;
    }
    out += '>';
    // An element's text comes before all its children; text between children cannot be expressed.
    AppendEscaped(out, element.text, false);
    for (const XmlElement& child : element.children) AppendElement(out, child);
    out += "</";
    if (isWrapper) out += "ns1:";
    out += element.name;
    out += '>';
}

std::string EnvelopeStart(EnvelopeStyle style) {
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"";
    out += kEnvelopeNs;
    out += '"';
    if (style == EnvelopeStyle::Encoded) {
        out += std::string(" xmlns:SOAP-ENC=\"") + kEncodingNs + "\" xmlns:xsd=\"" + kSchemaNs + "\" xmlns:xsi=\"" +
               kSchemaInstanceNs + "\" xmlns:ns2=\"" + kTypesNs + "\" SOAP-ENV:encodingStyle=\"" + kEncodingNs + '"';
    }
    out += "><SOAP-ENV:Body>";
    return out;
}

// Must close exactly the elements EnvelopeStart leaves open, innermost first.
constexpr std::string_view kEnvelopeEnd = "</SOAP-ENV:Body></SOAP-ENV:Envelope>\n";

}  // namespace

std::string WriteReplyEnvelope(const XmlElement& responseWrapper, EnvelopeStyle style) {
    std::string out = EnvelopeStart(style);
    AppendElement(out, responseWrapper, true);
    out += kEnvelopeEnd;
    return out;
}

std::string WriteFaultEnvelope(std::string_view faultCode, std::string_view faultString) {
    // The prefix is part of the name here, bound by the declaration in EnvelopeStart, so the
    // element is not written as a wrapper. "Client" gives <faultcode>SOAP-ENV:Client</faultcode>.
    XmlElement fault("SOAP-ENV:Fault");
    XmlElement code("faultcode");
    code.text = "SOAP-ENV:" + std::string(faultCode);
    XmlElement reason("faultstring");
    reason.text = std::string(faultString);
    fault.children = {code, reason};
    std::string out = EnvelopeStart(EnvelopeStyle::Literal);
    AppendElement(out, fault);
    out += kEnvelopeEnd;
    return out;
}

}  // namespace velt::server
