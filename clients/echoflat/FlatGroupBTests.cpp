#include "FlatGroupBTests.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "FlatEchoProxy.h"

namespace {

// Bits 0x4640E6B7. It passes the float check when echoed unchanged, while the float
// nearest to 12345.67 would not.
constexpr float kSentFloat = 12345.6787109375f;
constexpr double kFloatCheck = 12345.67;
constexpr int32_t kSentInteger = 5000;
constexpr const char* kSentString = "content of string passed";

void PrintVerdict(bool succeeded) { std::fputs(succeeded ? "successful\n" : "failed\n", stdout); }

void Announce(const char* operation) { std::printf("invoking %s...\n", operation); }

}  // namespace

bool SimpleTypesEchoed(float outputFloat, int32_t outputInteger, const char* outputString) {
    if (outputInteger != kSentInteger) return false;
    if (outputString == nullptr || std::strcmp(outputString, kSentString) != 0) return false;
    return static_cast<double>(outputFloat) > kFloatCheck;  // false for NaN too
}

void RunEchoNestedArrayTest(FlatCall* call) {
    SOAPArrayStruct input{};
    input.varString = strdup("varString content of SOAPArrayStruct");
    input.varInt = kSentInteger;
    input.varFloat = kSentFloat;
    auto** elements = static_cast<char**>(std::malloc(2 * sizeof(char*)));
    if (elements != nullptr) {
        elements[0] = strdup("content of string array element");
        elements[1] = strdup("content of string array element");
        input.varArray = Velt_Array{elements, 2};
    }
    bool built = input.varString != nullptr && elements != nullptr && elements[0] != nullptr && elements[1] != nullptr;
    Announce("echoNestedArray");
    PrintVerdict(built && FlatEchoNestedArray(call, &input) != nullptr);
}

void RunEchoNestedStructTest(FlatCall* call) {
    SOAPStructStruct input{};
    input.varString = strdup("varString content of SOAPStructStruct");
    input.varInt = kSentInteger;
    input.varFloat = kSentFloat;
    input.varStruct = static_cast<SOAPStruct*>(std::malloc(sizeof(SOAPStruct)));
    if (input.varStruct != nullptr) {
        input.varStruct->varString = strdup("varString content of SOAPStruct");
        input.varStruct->varInt = 54321;
        input.varStruct->varFloat = 67890.125f;
    }
    bool built = input.varString != nullptr && input.varStruct != nullptr && input.varStruct->varString != nullptr;
    Announce("echoNestedStruct");
    PrintVerdict(built && FlatEchoNestedStruct(call, &input) != nullptr);
}

void RunEchoSimpleTypesAsStructTest(FlatCall* call) {
    char* inputString = strdup(kSentString);
    Announce("echoSimpleTypesAsStruct");
    PrintVerdict(inputString != nullptr &&
                 FlatEchoSimpleTypesAsStruct(call, kSentFloat, kSentInteger, inputString) != nullptr);
}

void RunEchoStructAsSimpleTypesTest(FlatCall* call) {
    SOAPStruct input{strdup(kSentString), kSentInteger, kSentFloat};
    // Values that fail the check, so that an operation that writes nothing reports "failed".
    float outputFloat = 0.0f;
    int32_t outputInteger = 0;
    char* outputString = nullptr;
    Announce("echoStructAsSimpleTypes");
    if (input.varString != nullptr) {
        FlatEchoStructAsSimpleTypes(call, &input, &outputFloat, &outputInteger, &outputString);
    }
    PrintVerdict(SimpleTypesEchoed(outputFloat, outputInteger, outputString));
}
