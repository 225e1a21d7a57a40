#include "ReplyWriter.h"

#include "RequestDeadline.h"
#include "SoapNamespaces.h"

namespace velt::server {
namespace {

const char* Escape(char c, bool inAttribute) {
    switch (c) {
        case '&':
            return "&amp;";
        case '<':
            return "&lt;";
        case '>':
            return "&gt;";
        // A literal CR would be turned into LF by the reader's line-end normalisation.
        case '\r':
            return "&#13;";
        // Attribute value normalisation would turn tabs and line ends into spaces.
        case '"':
            return inAttribute ? "&quot;" : nullptr;
        case '\t':
            return inAttribute ? "&#9;" : nullptr;
        case '\n':
            return inAttribute ? "&#10;" : nullptr;
        default:
            return nullptr;
    }
}

// Runs of text that need no escape are appended whole.
void AppendEscaped(std::string& out, std::string_view text, bool inAttribute) {
    std::size_t runStart = 0;
    for (std::size_t at = 0; at < text.size(); ++at) {
        const char* escaped = Escape(text[at], inAttribute);
        if (!escaped) continue;
        out.append(text, runStart, at - runStart);
        out += escaped;
        runStart = at + 1;
    }
    out.append(text, runStart, std::string_view::npos);
}

// The wrapper is written in the operations namespace; prefix and declaration come first.
void AppendElement(std::string& out, const XmlElement& element, bool isWrapper = false) {
    CheckRequestTime();
    out += '<';
    if (isWrapper) out += "ns1:";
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

constexpr std::string_view kEnvelopeEnd = "</SOAP-ENV:Body></SOAP-ENV:Envelope>\n";

}  // namespace

std::string WriteReplyEnvelope(const XmlElement& responseWrapper, EnvelopeStyle style) {
    std::string out = EnvelopeStart(style);
    AppendElement(out, responseWrapper, true);
    out += kEnvelopeEnd;
    return out;
}

std::string WriteFaultEnvelope(std::string_view faultCode, std::string_view faultString) {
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
