// Puts arbitrary text in as the one value of each simple type's echo (baseDL, both modes), so
// that the canonical forms are reached past the envelope and schema checks. A value the
// server takes must come back as a value that the server takes and echoes unchanged, and
// that means what was sent: the same text, number, truth value, instant or bytes.
#include "ServerAnswers.h"

#include "CanonicalForms.h"
#include "XmlText.h"

#include <libxml/xmlschemastypes.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

namespace {

using velt::SimpleType;

struct Echo {
    SimpleType type;
    const char* operation;
    const char* parameter;
};

constexpr Echo kEchoes[] = {
    {SimpleType::String, "echoString", "inputString"},       {SimpleType::Int, "echoInteger", "inputInteger"},
    {SimpleType::Float, "echoFloat", "inputFloat"},          {SimpleType::Decimal, "echoDecimal", "inputDecimal"},
    {SimpleType::Boolean, "echoBoolean", "inputBoolean"},    {SimpleType::DateTime, "echoDate", "inputDate"},
    {SimpleType::Base64Binary, "echoBase64", "inputBase64"}, {SimpleType::HexBinary, "echoHexBinary", "inputHexBinary"},
};

// Bytes XML cannot carry go as they are, for the server to refuse.
std::string Escaped(std::string_view text) {
    std::string out;
    velt::AppendXmlEscaped(out, text, false, velt::UnfitBytes::Keep);
    return out;
}

std::string RequestFor(const Echo& echo, std::string_view value) {
    return std::string(
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
               "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\" "
               "xmlns:ns1=\"http://soapinterop.org/\"><SOAP-ENV:Body><ns1:") +
           echo.operation + "><" + echo.parameter + ">" + Escaped(value) + "</" + echo.parameter +
           "></ns1:" + echo.operation + "></SOAP-ENV:Body></SOAP-ENV:Envelope>";
}

std::string_view Collapsed(std::string_view text) {
    const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    while (!text.empty() && space(text.front())) text.remove_prefix(1);
    while (!text.empty() && space(text.back())) text.remove_suffix(1);
    return text;
}

std::optional<float> FloatValue(std::string_view text) {
    text = Collapsed(text);
    if (text == "INF") return INFINITY;
    if (text == "-INF") return -INFINITY;
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    float value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

struct SchemaValFree {
    void operator()(xmlSchemaVal* value) const { xmlSchemaFreeValue(value); }
};
using SchemaValPtr = std::unique_ptr<xmlSchemaVal, SchemaValFree>;

// libxml2's reading of a value, the yardstick of what it means; nothing where libxml2 has
// none (it reads fewer decimal digits than the server takes).
SchemaValPtr SchemaValue(SimpleType type, std::string_view text) {
    xmlSchemaTypePtr schemaType =
        xmlSchemaGetPredefinedType(reinterpret_cast<const xmlChar*>(velt::SchemaTypeName(type)),
                                   reinterpret_cast<const xmlChar*>("http://www.w3.org/2001/XMLSchema"));
    const std::string value(type == SimpleType::Base64Binary ? text : Collapsed(text));
    xmlSchemaVal* parsed = nullptr;
    if (value.find('\0') != std::string::npos ||
        xmlSchemaValPredefTypeNode(schemaType, reinterpret_cast<const xmlChar*>(value.c_str()), &parsed, nullptr) != 0)
        parsed = nullptr;
    return SchemaValPtr(parsed);
}

// The server takes a dateTime without a zone as UTC; XML Schema leaves its order with a zoned
// one open.
std::string InUtcUnlessZoned(std::string_view text) {
    text = Collapsed(text);
    const bool zoned = (!text.empty() && text.back() == 'Z') ||
                       (text.size() > 6 && (text[text.size() - 6] == '+' || text[text.size() - 6] == '-') &&
                        text[text.size() - 3] == ':');
    return std::string(text) + (zoned ? "" : "Z");
}

// Whether the echo means what was sent, where there is a yardstick to tell.
bool MeansTheSame(SimpleType type, std::string_view sent, std::string_view echoed) {
    switch (type) {
        case SimpleType::DateTime: {
            // libxml2 orders 24:00:00 before the next day's 00:00:00, the same instant; the
            // canonical forms' tests hold that case.
            if (sent.find("T24:") != std::string_view::npos) return true;
            const SchemaValPtr a = SchemaValue(type, InUtcUnlessZoned(sent)), b = SchemaValue(type, echoed);
            return !a || !b || xmlSchemaCompareValues(a.get(), b.get()) == 0;
        }
        case SimpleType::String:
            return sent == echoed;
        case SimpleType::Float: {
            const std::optional<float> a = FloatValue(sent), b = FloatValue(echoed);
            if (Collapsed(sent) == "NaN") return Collapsed(echoed) == "NaN";
            return a && b && std::memcmp(&*a, &*b, sizeof(float)) == 0;
        }
        default: {
            const SchemaValPtr a = SchemaValue(type, sent), b = SchemaValue(type, echoed);
            return !a || !b || xmlSchemaCompareValues(a.get(), b.get()) == 0;
        }
    }
}

std::string EchoedText(const velt::fuzz::Answer& answer) {
    xmlNode* response = velt::fuzz::ResponseOf(answer);
    const std::vector<xmlNode*> results = velt::server::ElementChildren(response);
    if (results.size() != 1)
        velt::fuzz::Fail("a simple echo did not come back as one value", "", answer.outcome.envelope);
    return velt::server::TextContent(results.front());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    xmlSchemaInitTypes();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view value(reinterpret_cast<const char*>(data), size);
    for (velt::server::RequestRules rules : {velt::server::RequestRules::Soap11, velt::server::RequestRules::Strict}) {
        const velt::server::EchoService& service = *velt::fuzz::ServiceAt(rules, "/velt/baseDL");
        for (const Echo& echo : kEchoes) {
            const std::optional<std::string> action = std::string("baseDL#") + echo.operation;
            const std::string request = RequestFor(echo, value);
            const velt::fuzz::Answer first = velt::fuzz::AskChecked(service, action, request);
            if (first.outcome.httpStatus != 200) continue;
            const std::string echoed = EchoedText(first);
            const std::string resent = RequestFor(echo, echoed);
            const velt::fuzz::Answer second = velt::fuzz::AskChecked(service, action, resent);
            if (second.outcome.httpStatus != 200)
                velt::fuzz::Fail("the server refuses its own echo", resent, second.outcome.envelope);
            if (EchoedText(second) != echoed)
                velt::fuzz::Fail("the echo sent back came back changed", resent, second.outcome.envelope);
            if (!MeansTheSame(echo.type, value, echoed))
                velt::fuzz::Fail("the echo means something else", request, first.outcome.envelope);
        }
    }
    return 0;
}
