/*
 * Builds the baseDL echo service from two tables. One maps each operation to the reply that echoes
 * its parameter under the result name, the other gives the simple type of each element that holds
 * a plain value. Both go to a new DocLitService along with the caller's rules.
 */
#include "DocLitService.h"
#include "EchoServices.h"

namespace velt::server {
namespace {

// Every base operation sends one parameter (an array as one element per item) and gets it
// back under its result name.
struct Echo {
    const char* operation;
    const char* result;
};

constexpr Echo kEchoes[] = {
    {"echoString", "echoStringReturn"},
    {"echoStringArray", "echoStringArrayReturn"},
    {"echoInteger", "echoIntegerReturn"},
    {"echoIntegerArray", "echoIntegerArrayReturn"},
    {"echoFloat", "echoFloatReturn"},
    {"echoFloatArray", "echoFloatArrayReturn"},
    {"echoStruct", "structReturn"},
    {"echoStructArray", "structArrayReturn"},
    {"echoVoid", ""},
    {"echoBase64", "echoBase64Return"},
    {"echoDate", "echoDateReturn"},
    {"echoHexBinary", "echoHexBinaryReturn"},
    {"echoDecimal", "echoDecimalReturn"},
    {"echoBoolean", "echoBooleanReturn"},
};

}  // namespace

std::unique_ptr<EchoService> MakeBaseDocLitService(RequestRules rules) {
    std::map<std::string, DocLitService::Reply> operations;
    // Keyed by operation name, so a second row for the same operation would silently replace the
    // first.
    for (const Echo& echo : kEchoes) operations[echo.operation] = EchoEachChildAs(echo.result);
    // An array arrives as one element per item, so its entry gives the type of an item:
    // inputIntegerArray is Int, just like inputInteger.
    const DocLitService::SimpleElements simpleElements = {
        {"inputString", SimpleType::String},
        {"inputStringArray", SimpleType::String},
        {"inputInteger", SimpleType::Int},
        {"inputIntegerArray", SimpleType::Int},
        {"inputFloat", SimpleType::Float},
        {"inputFloatArray", SimpleType::Float},
        {"inputBase64", SimpleType::Base64Binary},
        {"inputDate", SimpleType::DateTime},
        {"inputHexBinary", SimpleType::HexBinary},
        {"inputDecimal", SimpleType::Decimal},
        {"inputBoolean", SimpleType::Boolean},
        {"varString", SimpleType::String},
        {"varInt", SimpleType::Int},
        {"varFloat", SimpleType::Float},
    };
    return std::make_unique<DocLitService>("baseDL", std::move(operations), simpleElements, rules);
}

}  // namespace velt::server
