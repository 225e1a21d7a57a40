#include "BaseSuiteTests.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int kArrayCount = 2;
constexpr const char* kBinaryText = "some string that is sent encoded to either base64Binary or hexBinary";

struct FreeDeleter {
    void operator()(void* block) const { std::free(block); }
};
using BinaryCopy = std::unique_ptr<unsigned char, FreeDeleter>;

void PrintVerdict(bool successful) { std::printf("%s", successful ? "successful\n" : "failed\n"); }

// Element i of the float arrays: i * 1.1111 in double, stored as float.
float FloatElement(int i) { return static_cast<float>(i * 1.1111); }

BinaryCopy BinaryTextCopy() { return BinaryCopy(reinterpret_cast<unsigned char*>(strdup(kBinaryText))); }

int32_t BinaryTextLength() { return static_cast<int32_t>(std::strlen(kBinaryText)); }

// A binary answer passes when it is as long as the text sent; it is shown as it came,
// byte for byte.
void JudgeBinary(const unsigned char* data, int32_t size) {
    bool successful = data && size == BinaryTextLength();
    PrintVerdict(successful);
    if (!successful) return;
    std::printf("Returned String :\n");
    std::fwrite(data, 1, static_cast<size_t>(size), stdout);
    std::printf("\n");
}

void FreeStringArray(Velt_Array array) {
    char** strings = static_cast<char**>(array.elements);
    for (int32_t i = 0; i < array.count; ++i) std::free(strings[i]);
    std::free(strings);
}

}  // namespace

void RunEchoStringTest(BaseEchoProxy& proxy) {
    std::printf("invoking echoString...\n");
    const char* sent = "hello world";
    char* echoed = proxy.echoString(sent);
    PrintVerdict(echoed && std::strcmp(echoed, sent) == 0);
    std::free(echoed);
}

void RunEchoStringArrayTest(BaseEchoProxy& proxy) {
    char* elements[kArrayCount];
    char buffer[1000];
    for (int i = 0; i < kArrayCount; ++i) {
        std::snprintf(buffer, sizeof buffer, "%dth element <@#$^&*()~`'\"?/><.,-_=+ ][}{|of string array", i);
        elements[i] = strdup(buffer);
    }
    Velt_Array sent{elements, kArrayCount};

    std::printf("invoking echoStringArray...\n");
    for (int call = 0; call < 2; ++call) {
        Velt_Array echoed = proxy.echoStringArray(sent);
        // Only an answer of the expected shape is released; any other is left alone.
        bool successful = echoed.elements && echoed.count == kArrayCount;
        if (successful) FreeStringArray(echoed);
        PrintVerdict(successful);
    }
    std::printf("Done\n");
    for (char* element : elements) std::free(element);
}

void RunEchoIntegerTest(BaseEchoProxy& proxy) {
    std::printf("invoking echoInteger...\n");
    PrintVerdict(proxy.echoInteger(56) == 56);
}

void RunEchoIntegerArrayTest(BaseEchoProxy& proxy) {
    int32_t elements[kArrayCount];
    for (int i = 0; i < kArrayCount; ++i) elements[i] = i;

    std::printf("invoking echoIntegerArray...\n");
    PrintVerdict(proxy.echoIntegerArray(Velt_Array{elements, kArrayCount}).elements != nullptr);
}

void RunEchoFloatTest(BaseEchoProxy& proxy) {
    std::printf("invoking echoFloat...\n");
    // Strict, so that a NaN fails.
    PrintVerdict(static_cast<double>(proxy.echoFloat(1.4214f)) > 1.42);
}

void RunEchoFloatArrayTest(BaseEchoProxy& proxy) {
    float elements[kArrayCount];
    for (int i = 0; i < kArrayCount; ++i) elements[i] = FloatElement(i);

    std::printf("invoking echoFloatArray...\n");
    PrintVerdict(proxy.echoFloatArray(Velt_Array{elements, kArrayCount}).elements != nullptr);
}

std::unique_ptr<SOAPStruct> RunEchoStructTest(BaseEchoProxy& proxy) {
    auto sent = std::make_unique<SOAPStruct>();
    sent->varString = strdup("This is string in SOAPStruct");
    sent->varInt = 5000;
    sent->varFloat = 12345.734375f;

    std::printf("invoking echoStruct...\n");
    SOAPStruct* echoed = proxy.echoStruct(sent.get());
    PrintVerdict(echoed != nullptr);
    FreeSOAPStruct(echoed, false, 0);
    return sent;
}

void RunEchoStructArrayTest(BaseEchoProxy& proxy) {
    auto records = std::make_unique<SOAPStruct[]>(kArrayCount);
    char buffer[1000];
    for (int i = 0; i < kArrayCount; ++i) {
        std::snprintf(buffer, sizeof buffer, "varString of %dth element of SOAPStruct array", i);
        records[i].varString = strdup(buffer);
        records[i].varInt = i;
        records[i].varFloat = FloatElement(i);
    }

    std::printf("invoking echoStructArray...\n");
    Velt_Array echoed = proxy.echoStructArray(Velt_Array{records.get(), kArrayCount});
    PrintVerdict(echoed.elements != nullptr);
    FreeSOAPStruct(echoed.elements, true, echoed.count);
}

void RunEchoVoidTest(BaseEchoProxy& proxy) {
    std::printf("invoking echoVoid...\n");
    PrintVerdict(proxy.echoVoid() == 0);
}

void RunEchoBase64Test(BaseEchoProxy& proxy) {
    std::printf("invoking echoBase64...\n");
    BinaryCopy sent = BinaryTextCopy();
    xsd__base64Binary echoed = proxy.echoBase64(xsd__base64Binary{sent.get(), BinaryTextLength()});
    JudgeBinary(echoed.data, echoed.size);
}

void RunEchoDateTest(BaseEchoProxy& proxy) {
    std::time_t now = std::time(nullptr);
    tm sent{};
    gmtime_r(&now, &sent);

    std::printf("invoking echoDate...\n");
    tm echoed = proxy.echoDate(sent);
    PrintVerdict(echoed.tm_sec == sent.tm_sec && echoed.tm_min == sent.tm_min && echoed.tm_hour == sent.tm_hour &&
                 echoed.tm_mday == sent.tm_mday && echoed.tm_mon == sent.tm_mon && echoed.tm_year == sent.tm_year &&
                 echoed.tm_wday == sent.tm_wday && echoed.tm_yday == sent.tm_yday && echoed.tm_isdst == sent.tm_isdst);
}

void RunEchoHexBinaryTest(BaseEchoProxy& proxy) {
    std::printf("invoking echoHexBinary...\n");
    BinaryCopy sent = BinaryTextCopy();
    xsd__hexBinary echoed = proxy.echoHexBinary(xsd__hexBinary{sent.get(), BinaryTextLength()});
    JudgeBinary(echoed.data, echoed.size);
}

void RunEchoDecimalTest(BaseEchoProxy& proxy) {
    std::printf("invoking echoDecimal...\n");
    PrintVerdict(proxy.echoDecimal(1234.56789) > 1234.56);
}

void RunEchoBooleanTest(BaseEchoProxy& proxy) {
    std::printf("invoking echoBoolean...\n");
    PrintVerdict(proxy.echoBoolean(1) == 1);
}
