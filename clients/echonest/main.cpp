// echonest: runs the four group B document/literal echo tests against one server and
// prints one result line per test.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

#include "DriverSetup.h"
#include "GroupBEchoProxy.h"

namespace {

constexpr const char* kEndpointFormat = "http://%s:%s/velt/groupBDL";

constexpr int32_t kSentInteger = 5000;
constexpr float kSentFloat = 12345.6787109375f;  // bits 0x4640e6b7
// An echoed float passes only above this; 12345.67 read back as a float is below it.
constexpr double kFloatThreshold = 12345.67;
constexpr const char* kStringPassed = "content of string passed";

constexpr int32_t kArrayElementCount = 5;
// Not const: the array's elements are char*. The record does not own this text.
char arrayElementText[] = "content of string array element";

void PrintVerdict(bool passed) { std::printf(passed ? "successful\n" : "failed\n"); }

// Tests 1, 2 and 4 hand their request record back: it is destroyed only after the final
// key press. Returned records and strings are kept until the process ends.
std::unique_ptr<SOAPArrayStruct> RunEchoNestedArrayTest(GroupBEchoProxy& proxy) {
    auto record = std::make_unique<SOAPArrayStruct>();
    record->varString = strdup("varString content of SOAPArrayStruct");
    record->varInt = kSentInteger;
    record->varFloat = kSentFloat;
    char** elements = new char*[kArrayElementCount];
    std::fill_n(elements, kArrayElementCount, &arrayElementText[0]);
    record->varArray = {elements, kArrayElementCount};

    std::printf("invoking echoNestedArray...\n");
    PrintVerdict(proxy.echoNestedArray(record.get()) != nullptr);
    return record;
}

std::unique_ptr<SOAPStructStruct> RunEchoNestedStructTest(GroupBEchoProxy& proxy) {
    auto record = std::make_unique<SOAPStructStruct>();
    record->varString = strdup("varString content of SOAPStructStruct");
    record->varInt = kSentInteger;
    record->varFloat = kSentFloat;
    record->varStruct = new SOAPStruct;
    record->varStruct->varString = strdup("varString content of SOAPStruct");
    record->varStruct->varInt = 54321;
    record->varStruct->varFloat = 67890.125f;  // bits 0x47849910

    std::printf("invoking echoNestedStruct...\n");
    PrintVerdict(proxy.echoNestedStruct(record.get()) != nullptr);
    return record;
}

void RunEchoSimpleTypesAsStructTest(GroupBEchoProxy& proxy) {
    const char* sentString = strdup(kStringPassed);
    std::printf("invoking echoSimpleTypesAsStruct...\n");
    PrintVerdict(proxy.echoSimpleTypesAsStruct(kSentFloat, kSentInteger, sentString) != nullptr);
}

// Checked in this order, stopping at the first that fails; a NaN fails the comparison.
bool EchoedAsSimpleTypes(int32_t returnedInteger, const char* returnedString, float returnedFloat) {
    return returnedInteger == kSentInteger && returnedString != nullptr &&
           std::strcmp(returnedString, kStringPassed) == 0 && static_cast<double>(returnedFloat) > kFloatThreshold;
}

std::unique_ptr<SOAPStruct> RunEchoStructAsSimpleTypesTest(GroupBEchoProxy& proxy) {
    auto record = std::make_unique<SOAPStruct>();
    record->varString = strdup(kStringPassed);
    record->varInt = kSentInteger;
    record->varFloat = kSentFloat;
    // A failed call leaves these untouched, so they start out as values that fail.
    char* returnedString = nullptr;
    int32_t returnedInteger = 0;
    float returnedFloat = 0.0f;

    std::printf("invoking echoStructAsSimpleTypes...\n");
    proxy.echoStructAsSimpleTypes(record.get(), &returnedString, &returnedInteger, &returnedFloat);
    PrintVerdict(EchoedAsSimpleTypes(returnedInteger, returnedString, returnedFloat));
    return record;
}

}  // namespace

int main(int argc, char** argv) {
    const DriverTarget target =
        SetUpDriver(argc, argv, kEndpointFormat, "the 4 operations of the group B echo service (document/literal)");
    // Declared in this order so that leaving main destroys the records of tests 4, 2 and 1,
    // then the proxy.
    GroupBEchoProxy proxy(target.url);
    std::unique_ptr<SOAPArrayStruct> nestedArrayRecord = RunEchoNestedArrayTest(proxy);
    std::unique_ptr<SOAPStructStruct> nestedStructRecord = RunEchoNestedStructTest(proxy);
    RunEchoSimpleTypesAsStructTest(proxy);
    std::unique_ptr<SOAPStruct> structRecord = RunEchoStructAsSimpleTypesTest(proxy);
    WaitForKey();
    return 0;
}
