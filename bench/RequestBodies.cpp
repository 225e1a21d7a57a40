/*
 * Builds a request and the text its echo must contain from the same values, in one step, so the
 * two halves cannot drift apart. EchoRequestBody wraps the request half in a SOAP envelope;
 * IsEchoOf makes the pair again from the same operation and size and searches the reply for the
 * other half. Nothing is kept between the two calls, so the values must be repeatable: records and
 * items are numbered from 0, and the byte sequence restarts from a fixed seed.
 */
#include "RequestBodies.h"

#include <cstdint>

namespace velt::bench {
namespace {

// Both arguments go in unescaped, so parameters must already be well-formed markup.
std::string Envelope(std::string_view operation, const std::string& parameters) {
    std::string body =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<SOAP-ENV:Envelope "
        "xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\"><SOAP-ENV:Body><ns1:";
    body.append(operation).append(" xmlns:ns1=\"http://soapinterop.org/\">").append(parameters);
    body.append("</ns1:").append(operation).append("></SOAP-ENV:Body></SOAP-ENV:Envelope>");
    return body;
}

// The fraction .5 is exact in binary, so a small number can survive the trip through a float
// unchanged: record 2 carries 2 and 2.5.
std::string Record(std::size_t i) {
    const std::string n = std::to_string(i);
    return "<varString>record " + n + "</varString><varInt>" + n + "</varInt><varFloat>" + n + ".5</varFloat>";
}

// Bytes of every value, from a fixed linear congruential sequence.
std::string Bytes(std::size_t size) {
    std::string bytes(size, '\0');
    std::uint32_t state = 1;
    for (char& byte : bytes) {
        state = state * 1664525u + 1013904223u;
        // The top byte is taken because the low bits of such a sequence repeat after short
        // periods. The first value is 0x3C.
        byte = static_cast<char>(state >> 24);
    }
    return bytes;
}

std::string Base64(const std::string& bytes) {
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string text;
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        const std::size_t left = bytes.size() - i;
        // The cast to unsigned char keeps a byte of 0x80 or more from spreading its sign over the
        // group. A lone last byte 0x3C gives the group 0x3C0000, hence the indices 15 and 0 and
        // the text "PA==".
        std::uint32_t group = static_cast<unsigned char>(bytes[i]) << 16;
        if (left > 1) group |= static_cast<unsigned char>(bytes[i + 1]) << 8;
        if (left > 2) group |= static_cast<unsigned char>(bytes[i + 2]);
        text += kAlphabet[group >> 18 & 63];
        text += kAlphabet[group >> 12 & 63];
        text += left > 1 ? kAlphabet[group >> 6 & 63] : '=';
        text += left > 2 ? kAlphabet[group & 63] : '=';
    }
    return text;
}

// Upper-case digits are the canonical form of xsd:hexBinary, which the textual comparison in
// IsEchoOf relies on.
std::string Hex(const std::string& bytes) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text;
    for (unsigned char byte : bytes) {
        text += kDigits[byte >> 4];
        text += kDigits[byte & 15];
    }
    return text;
}

// The parameters' markup, and the markup the echo must hold in the same order.
struct Echo {
    std::string request;
    std::string reply;
};

// An unknown operation, or an array of size 0, leaves both strings empty; the callers take that as
// no request and no match.
Echo EchoOf(std::string_view operation, std::size_t size) {
    Echo echo;
    if (operation == "echoString") {
        echo.request = "<inputString>hello world</inputString>";
        // Starting at '>' and ending at "</" pins the whole value while leaving the name of the
        // return element open.
        echo.reply = ">hello world</";
    } else if (operation == "echoStructArray") {
        for (std::size_t i = 0; i < size; ++i) {
            echo.request += "<structArray>" + Record(i) + "</structArray>";
            echo.reply += "<structArrayReturn>" + Record(i) + "</structArrayReturn>";
        }
    } else if (operation == "echoStringArray") {
        for (std::size_t i = 0; i < size; ++i) {
            const std::string item = "item " + std::to_string(i);
            echo.request += "<inputStringArray>" + item + "</inputStringArray>";
            echo.reply += "<echoStringArrayReturn>" + item + "</echoStringArrayReturn>";
        }
    } else if (operation == "echoBase64" || operation == "echoHexBinary") {
        const bool base64 = operation == "echoBase64";
        const std::string text = base64 ? Base64(Bytes(size)) : Hex(Bytes(size));
        echo.request =
            (base64 ? "<inputBase64>" : "<inputHexBinary>") + text + (base64 ? "</inputBase64>" : "</inputHexBinary>");
        echo.reply = ">" + text + "</";
    }
    return echo;
}

// The reply with each element's prefix dropped, so that servers that qualify the records
// differently compare alike.
std::string WithoutPrefixes(std::string_view reply) {
    std::string plain;
    plain.reserve(reply.size());
    for (std::size_t i = 0; i < reply.size(); ++i) {
        plain += reply[i];
        if (reply[i] != '<') continue;
        std::size_t name = i + 1;
        if (name < reply.size() && reply[name] == '/') plain += reply[name++];
        std::size_t end = name;
        while (end < reply.size() && reply[end] != ':' && reply[end] != '>' && reply[end] != ' ') ++end;
        // The loop's own increment then lands on the first letter of the local name. In "<ns1:a>"
        // the scan stops at the colon, index 4, and copying resumes at 'a'; in "<a>" it resumes
        // right after the '<'. Prefixes of attributes are kept.
        i = (end < reply.size() && reply[end] == ':') ? end : name - 1;
    }
    return plain;
}

}  // namespace

std::string EchoRequestBody(std::string_view operation, std::size_t size) {
    Echo echo = EchoOf(operation, size);
    return echo.request.empty() ? std::string() : Envelope(operation, echo.request);
}

bool IsEchoOf(std::string_view reply, std::string_view operation, std::size_t size) {
    const Echo echo = EchoOf(operation, size);
    // The emptiness test comes first because find of an empty string succeeds in any reply.
    return !echo.reply.empty() && WithoutPrefixes(reply).find(echo.reply) != std::string::npos;
}

}  // namespace velt::bench
