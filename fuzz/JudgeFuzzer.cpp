// Feeds arbitrary replies to velt-interop's judge of echoes, for an operation of each
// service: the one the reply names, else one picked by its size. The reply comes framed by
// its Content-Length, and again as the trace holds an unframed one, after a sound request
// made from the operation's schema. The judge must read it within its bounds and end with
// a verdict, whatever the input.
#include <chrono>
#include <cstdint>
#include <string>

#include "EchoJudge.h"
#include "EchoSchemas.h"

namespace {

using interop::EchoOperation;
using interop::EchoService;
using interop::Part;
using interop::ValueType;
using velt::SimpleType;

std::string SimpleText(SimpleType type) {
    switch (type) {
        case SimpleType::DateTime:
            return "2027-01-03T21:05:17Z";
        case SimpleType::Base64Binary:
            return "c29tZQ==";
        case SimpleType::HexBinary:
            return "7A";
        case SimpleType::Boolean:
            return "true";
        case SimpleType::String:
        case SimpleType::Int:
        case SimpleType::Float:
        case SimpleType::Decimal:
            break;
    }
    return "1";
}

// The part written as the project's clients write it: literal arrays as repeated elements,
// encoded ones as the items of one element.
std::string Written(const Part& part, bool encoded) {
    const ValueType& type = part.type;
    if (type.kind == ValueType::Kind::Simple)
        return "<" + part.name + ">" + SimpleText(type.simple) + "</" + part.name + ">";
    if (type.kind == ValueType::Kind::Record) {
        std::string members;
        for (const Part& member : type.parts) members += Written(member, encoded);
        return "<" + part.name + ">" + members + "</" + part.name + ">";
    }
    const Part item{encoded ? "item" : part.name, type.parts.front().type};
    const std::string items = Written(item, encoded) + Written(item, encoded);
    return encoded ? "<" + part.name + ">" + items + "</" + part.name + ">" : items;
}

std::string Http(const std::string& firstLine, const std::string& body) {
    return firstLine + "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

void Judge(const std::string& service, const EchoService& described, const std::string& reply) {
    const EchoOperation* operation = &described.operations[reply.size() % described.operations.size()];
    for (const EchoOperation& candidate : described.operations)
        if (reply.find(candidate.name + "Response") != std::string::npos) operation = &candidate;
    std::string parameters;
    for (const Part& part : operation->parameters)
        parameters += Written(part, described.style == interop::WireStyle::Encoded);
    const std::string request =
        "<e:Envelope xmlns:e=\"http://schemas.xmlsoap.org/soap/envelope/\"><e:Body><m:" + operation->name +
        " xmlns:m=\"http://soapinterop.org/\">" + parameters + "</m:" + operation->name + "></e:Body></e:Envelope>";
    const std::string sent =
        "\n==== request T http://h/velt/" + service + "\n" + Http("POST /velt/" + service + " HTTP/1.1", request);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    for (const std::string& answer : {Http("HTTP/1.1 200 OK", reply), reply}) {
        const interop::EchoJudgement judgement = interop::JudgeEcho(
            service, operation->name, sent + "\n==== reply T\n" + answer + "\n==== verdict x: ok\n", deadline);
        if (judgement.outcome != interop::EchoJudgement::Outcome::Equal && judgement.words.empty()) __builtin_trap();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string reply(reinterpret_cast<const char*>(data), size);
    for (const char* service : {"baseDL", "groupBDL", "cgroupB"})
        Judge(service, *interop::FindEchoService(service), reply);
    return 0;
}
