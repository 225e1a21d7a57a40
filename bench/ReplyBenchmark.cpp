// An echoStringArray reply of 10^3..10^6 items read through the runtime, and the same bytes
// parsed into a DOM by bare libxml2. Each row reports the time per item, so that linear
// growth shows as a flat column, and the peak heap of one read per reply byte. The runtime's
// rows also give their time over bare libxml2's for the same bytes.
#include <chrono>
#include <cstdlib>
#include <string>

#include <benchmark/benchmark.h>
#include <libxml/parser.h>

#include "HeapCounter.h"
#include "message/Reply.h"

namespace {

const char* const kOps = "http://soapinterop.org/";

std::string EchoStringArrayReply(int64_t items) {
    std::string reply =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\""
        " xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">"
        "<SOAP-ENV:Body><ns1:echoStringArrayResponse xmlns:ns1=\"http://soapinterop.org/\">";
    for (int64_t i = 0; i < items; ++i)
        reply += "<echoStringArrayReturn>item " + std::to_string(i) + "</echoStringArrayReturn>";
    reply += "</ns1:echoStringArrayResponse></SOAP-ENV:Body></SOAP-ENV:Envelope>\n";
    return reply;
}

// What a client does with the reply; false when it was not read whole.
bool ReadThroughRuntime(const std::string& reply, int64_t items) {
    auto parsed = velt::Reply::Parse(PROVIDER_OBJECT_LITERAL, reply.data(), reply.size());
    if (parsed->CheckMessage("echoStringArrayResponse", kOps) != 0) return false;
    Velt_Array array = parsed->Results().ReadBasicArray(SCHEMA_STRING, "echoStringArrayReturn", nullptr);
    char** strings = static_cast<char**>(array.elements);
    for (int32_t i = 0; i < array.count; ++i) std::free(strings[i]);
    std::free(strings);
    return array.count == items && parsed->Results().ReadStatus() == 0;
}

bool ParseWithLibxml2(const std::string& reply) {
    xmlDocPtr document = xmlReadMemory(reply.data(), static_cast<int>(reply.size()), nullptr, nullptr,
                                       XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    if (!document) return false;
    xmlFreeDoc(document);
    return true;
}

template <class Read>
double SecondsFor(int64_t times, Read read) {
    auto start = std::chrono::steady_clock::now();
    for (int64_t i = 0; i < times; ++i) read();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

template <class Read>
double PeakPerReplyByte(const std::string& reply, Read read) {
    velt::test::StartCounting();
    read();
    return static_cast<double>(velt::test::StopCounting()) / static_cast<double>(reply.size());
}

void SetCommonCounters(benchmark::State& state, const std::string& reply, double peakPerByte) {
    const double items = static_cast<double>(state.range(0));
    state.counters["items"] = items;
    state.counters["reply_MB"] = static_cast<double>(reply.size()) / 1e6;
    state.counters["per_item"] =
        benchmark::Counter(items, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["items_per_s"] = benchmark::Counter(items, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["peak_x_reply"] = peakPerByte;
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(reply.size()));
}

void BM_RuntimeRead(benchmark::State& state) {
    const int64_t items = state.range(0);
    const std::string reply = EchoStringArrayReply(items);
    if (!ReadThroughRuntime(reply, items)) return state.SkipWithError("the reply was not read whole");
    double peak = PeakPerReplyByte(reply, [&] { ReadThroughRuntime(reply, items); });

    auto start = std::chrono::steady_clock::now();
    for (auto _ : state) benchmark::DoNotOptimize(ReadThroughRuntime(reply, items));
    double runtime = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // As many bare parses as there were reads, outside the timed loop.
    double bare = SecondsFor(state.iterations(), [&] { benchmark::DoNotOptimize(ParseWithLibxml2(reply)); });

    SetCommonCounters(state, reply, peak);
    state.counters["x_libxml2"] = runtime / bare;
}

void BM_Libxml2Dom(benchmark::State& state) {
    const std::string reply = EchoStringArrayReply(state.range(0));
    if (!ParseWithLibxml2(reply)) return state.SkipWithError("libxml2 refused the reply");
    double peak = PeakPerReplyByte(reply, [&] { ParseWithLibxml2(reply); });
    for (auto _ : state) benchmark::DoNotOptimize(ParseWithLibxml2(reply));
    SetCommonCounters(state, reply, peak);
}

BENCHMARK(BM_RuntimeRead)->RangeMultiplier(10)->Range(1000, 1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Libxml2Dom)->RangeMultiplier(10)->Range(1000, 1000000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
