// Whole calls through the runtime, the way echocore makes them: CALLS echoString,
// echoStringArray or echoBase64 calls over one kept connection to the server at URL, each
// result checked and freed. Prints the wall time per call. Instructions per call come from
// running it under callgrind twice with different CALLS (bench/call_bench.sh), so that
// start-up and the first connection cancel out.
//
//   bench_call URL string CALLS
//   bench_call URL array CALLS ITEMS
//   bench_call URL base64 CALLS BYTES
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "BaseEchoProxy.h"

namespace {

int Usage() {
    std::fprintf(stderr, "usage: bench_call URL string CALLS | bench_call URL array|base64 CALLS COUNT\n");
    return 2;
}

bool EchoString(BaseEchoProxy& proxy) {
    const char* sent = "hello world";
    char* echoed = proxy.echoString(sent);
    bool same = echoed && std::strcmp(echoed, sent) == 0;
    std::free(echoed);
    return same;
}

bool EchoStringArray(BaseEchoProxy& proxy, std::vector<char*>& items) {
    Velt_Array sent{items.data(), static_cast<int32_t>(items.size())};
    Velt_Array echoed = proxy.echoStringArray(sent);
    char** strings = static_cast<char**>(echoed.elements);
    bool same = echoed.count == sent.count;
    for (int32_t i = 0; i < echoed.count; ++i) {
        same = same && strings[i] && std::strcmp(strings[i], items[i]) == 0;
        std::free(strings[i]);
    }
    std::free(strings);
    return same;
}

bool EchoBase64(BaseEchoProxy& proxy, std::vector<unsigned char>& bytes) {
    xsd__base64Binary echoed = proxy.echoBase64({bytes.data(), static_cast<int32_t>(bytes.size())});
    bool same = echoed.size == static_cast<int32_t>(bytes.size()) &&
                (bytes.empty() || (echoed.data && std::memcmp(echoed.data, bytes.data(), bytes.size()) == 0));
    std::free(echoed.data);
    return same;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) return Usage();
    const std::string url = argv[1], operation = argv[2];
    const long calls = std::atol(argv[3]);
    const long count = argc > 4 ? std::atol(argv[4]) : 0;
    if (calls < 0 || (operation != "string" && operation != "array" && operation != "base64") ||
        (operation != "string" && count <= 0))
        return Usage();

    // Short items, as in bench_reply's replies, so that the figures are the runtime's work
    // per item rather than per byte.
    std::vector<char*> items;
    std::vector<unsigned char> bytes;
    char buffer[128];
    const long byteCount = operation == "base64" ? count : 0, itemCount = operation == "array" ? count : 0;
    for (long i = 0; i < byteCount; ++i) bytes.push_back(static_cast<unsigned char>(i * 7 + i / 256));
    for (long i = 0; i < itemCount; ++i) {
        std::snprintf(buffer, sizeof buffer, "item %ld", i);
        items.push_back(strdup(buffer));
    }

    BaseEchoProxy proxy(url.c_str());
    long failed = 0;
    auto start = std::chrono::steady_clock::now();
    for (long call = 0; call < calls; ++call) {
        bool ok = operation == "string"  ? EchoString(proxy)
                  : operation == "array" ? EchoStringArray(proxy, items)
                                         : EchoBase64(proxy, bytes);
        if (!ok) ++failed;
    }
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    for (char* item : items) std::free(item);

    if (calls > 0)
        std::printf("%s: %ld calls, %.1f us per call, %ld failed\n",
                    operation == "string"  ? "echoString"
                    : operation == "array" ? "echoStringArray"
                                           : "echoBase64",
                    calls, seconds * 1e6 / calls, failed);
    return failed == 0 ? 0 : 1;
}
