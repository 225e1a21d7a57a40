#include "BaseSuiteTests.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr const char* kBinaryText = "some string that is sent encoded to either base64Binary or hexBinary";

void PrintVerdict(bool successful) { std::printf("%s", successful ? "successful\n" : "failed\n"); }

// Element i of the float arrays: i * 1.1111 in double, stored as float.
float FloatElement(int i) { return static_cast<float>(i * 1.1111); }

unsigned char* BinaryTextCopy() { return reinterpret_cast<unsigned char*>(strdup(kBinaryText)); }

// The terminating null is left out, so the 68 characters of the text are sent as 68 bytes.
int32_t BinaryTextLength() { return static_cast<int32_t>(std::strlen(kBinaryText)); }

// A binary answer passes when it is as long as the text sent; it is shown as it came.
void JudgeBinary(const unsigned char* data, int32_t size) {
    // The data test covers a failed call, whose answer is {null, 0}.
    bool successful = data && size == BinaryTextLength();
    PrintVerdict(successful);
    if (!successful) return;
    std::printf("Returned String :\n");
    std::fwrite(data, 1, static_cast<size_t>(size), stdout);
    std::printf("\n");
}

}  // namespace

void RunEchoStringTest(BaseEchoProxy& proxy) {
    std::printf("invoking echoString...\n");
    const char* sent = "hello world";
    char* echoed = proxy.echoString(sent);
    PrintVerdict(echoed && std::strcmp(echoed, sent) == 0);
}

void RunEchoStringArrayTest(BaseEchoProxy& proxy) {
    constexpr int kCount = 2;
    char** elements = new char*[kCount];
    char buffer[1000];
    for (int i = 0; i < kCount; ++i) {
        std::snprintf(buffer, sizeof buffer, "%dth element <@#$^&*()~`'\"?/><.,-_=+ ][}{|of string array", i);
        elements[i] = strdup(buffer);
    }
    Velt_Array sent{elements, kCount};

    std::printf("invoking echoStringArray...\n");
    for (int call = 0; call < 2; ++call) {
        Velt_Array echoed = proxy.echoStringArray(sent);
        bool successful = echoed.elements && echoed.count == kCount;
        if (successful) {
            char** strings = static_cast<char**>(echoed.elements);
            for (int i = 0; i < echoed.count; ++i) std::free(strings[i]);
            std::free(strings);
        }
        PrintVerdict(successful);
    }
    std::printf("Done\n");
}

void RunEchoIntegerTest(BaseEchoProxy& proxy) {
    std::printf("invoking echoInteger...\n");
    // A failed call gives 0, so the value sent must not be 0.
    PrintVerdict(proxy.echoInteger(56) == 56);
}

void RunEchoIntegerArrayTest(BaseEchoProxy& proxy) {
    constexpr int kCount = 2;
    int32_t* elements = new int32_t[kCount];
    for (int i = 0; i < kCount; ++i) elements[i] = i;

    std::printf("invoking echoIntegerArray...\n");
    PrintVerdict(proxy.echoIntegerArray(Velt_Array{elements, kCount}).elements != nullptr);
}

void RunEchoFloatTest(BaseEchoProxy& proxy) {
    std::printf("invoking echoFloat...\n");
    // Strict, so that a NaN fails.
    PrintVerdict(static_cast<double>(proxy.echoFloat(1.4214f)) > 1.42);
}

void RunEchoFloatArrayTest(BaseEchoProxy& proxy) {
    constexpr int kCount = 2;
    float* elements = new float[kCount];
    for (int i = 0; i < kCount; ++i) elements[i] = FloatElement(i);

    std::printf("invoking echoFloatArray...\n");
    PrintVerdict(proxy.echoFloatArray(Velt_Array{elements, kCount}).elements != nullptr);
}

std::unique_ptr<SOAPStruct> RunEchoStructTest(BaseEchoProxy& proxy) {
    auto sent = std::make_unique<SOAPStruct>();
    sent->varString = strdup("This is string in SOAPStruct");
    sent->varInt = 5000;
    sent->varFloat = 12345.734375f;

    std::printf("invoking echoStruct...\n");
    PrintVerdict(proxy.echoStruct(sent.get()) != nullptr);
    return sent;
}

void RunEchoStructArrayTest(BaseEchoProxy& proxy) {
    constexpr int kCount = 2;
    SOAPStruct* records = new SOAPStruct[kCount];
    char buffer[1000];
    for (int i = 0; i < kCount; ++i) {
        std::snprintf(buffer, sizeof buffer, "varString of %dth element of SOAPStruct array", i);
        records[i].varString = strdup(buffer);
        records[i].varInt = i;
        records[i].varFloat = FloatElement(i);
    }

    std::printf("invoking echoStructArray...\n");
    PrintVerdict(proxy.echoStructArray(Velt_Array{records, kCount}).elements != nullptr);
}

void RunEchoVoidTest(BaseEchoProxy& proxy) {
    std::printf("invoking echoVoid...\n");
    PrintVerdict(proxy.echoVoid() == 0);
}

void RunEchoBase64Test(BaseEchoProxy& proxy) {
    std::printf("invoking echoBase64...\n");
    xsd__base64Binary echoed = proxy.echoBase64(xsd__base64Binary{BinaryTextCopy(), BinaryTextLength()});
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
                 echoed.tm_wday == sent.tm_wday && echoed.tm_yday == sent.tm_yday &&
                 echoed.tm_isdst == sent.tm_isdst);
}

void RunEchoHexBinaryTest(BaseEchoProxy& proxy) {
    std::printf("invoking echoHexBinary...\n");
    xsd__hexBinary echoed = proxy.echoHexBinary(xsd__hexBinary{BinaryTextCopy(), BinaryTextLength()});
    JudgeBinary(echoed.data, echoed.size);
}

void RunEchoDecimalTest(BaseEchoProxy& proxy) {
    std::printf("invoking echoDecimal...\n");
    // The lower bound accepts a reply rounded to 1234.5679 and turns down the 0.0 of a failed
    // call.
    PrintVerdict(proxy.echoDecimal(1234.56789) > 1234.56);
}

void RunEchoBooleanTest(BaseEchoProxy& proxy) {
    std::printf("invoking echoBoolean...\n");
    PrintVerdict(proxy.echoBoolean(1) == 1);
}
