// What one request costs the server's SOAP work (parse, validation, echo, reply), by the
// shape of the request, just under 64 KiB and at 1 MiB: CPU time per request and per byte.
// The costly shapes are those a hostile client would pick: long namespace URIs, many
// namespaces, attributes at the cap, depth, character references, long and many items, and
// an error at the very end. A second table posts each shape at 1 MiB with a budget of 20 ms
// and reports how long its Fault took.
//   bench_request_cost [--benchmark_filter=...]
#include "EchoEndpoint.h"
#include "EchoServices.h"
#include "Envelopes.h"
#include "SchemaValidator.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <string>

namespace {

using velt::server::RequestRules;

constexpr const char* kXml = "text/xml; charset=utf-8";
// 63 KiB, or 64,512 bytes: a full KiB under the 64 KiB mark.
constexpr std::size_t kSmall = 64 * 1024 - 1024;
constexpr std::size_t kLarge = 1024 * 1024;

struct Request {
    std::string service;
    std::string operation;
    std::string body;
};

// The prefix brings its own colon, as in "p:". The running number keeps the names distinct, since
// a repeated attribute on one element is not well-formed XML.
std::string Attributes(const std::string& prefix, int count) {
    std::string attributes;
    for (int i = 0; i < count; ++i) attributes += " " + prefix + "a" + std::to_string(i) + "=\"v\"";
    return attributes;
}

// The operation holding `head`, then `unit` as often as fits in about `bytes`, then `tail`.
Request Filled(const std::string& service, const std::string& operation, std::size_t bytes, const std::string& head,
               const std::string& unit, const std::string& tail = "", const std::string& attributes = "") {
    // The frame is measured on an envelope with no content, plus head and tail. The loop takes
    // head off content's size because the frame already counts it. With a frame of 500, a unit of
    // 100 and a limit of 1,000, five units fit exactly. A frame over the limit gets no unit at
    // all, and the body then exceeds the limit.
    const std::size_t frame =
        velt::test::Envelope(velt::test::Wrapped(operation, "", velt::test::kInteropOperationsNs, attributes)).size() +
        head.size() + tail.size();
    std::string content = head;
    while (frame + content.size() - head.size() + unit.size() <= bytes) content += unit;
    content += tail;
    return {
        service, operation,
        velt::test::Envelope(velt::test::Wrapped(operation, content, velt::test::kInteropOperationsNs, attributes))};
}

// The prefix is declared once, on the operation's element, and every repeated item refers to it 64
// times. uriBytes includes the four bytes of "urn:", so it must be at least 4 or the unsigned
// subtraction wraps.
Request AttributesInOneUri(std::size_t uriBytes, std::size_t bytes) {
    return Filled("baseDL", "echoStringArray", bytes, "<inputStringArray>  padded  </inputStringArray>",
                  "<inputStringArray" + Attributes("p:", 64) + ">x</inputStringArray>", "",
                  " xmlns:p=\"urn:" + std::string(uriBytes - 4, 'u') + "\"");
}

using Shape = std::function<Request(std::size_t bytes)>;

// Built on the first call and kept. The map is ordered by name, so the benchmarks are registered
// alphabetically, not in the order written here.
const std::map<std::string, Shape>& Shapes() {
    static const std::map<std::string, Shape> shapes = {
        // A URI declared once, items with 64 attributes in it, a blank-padded item: the URI
        // as long as the one a hostile client sent, and at the server's cap.
        {"URI of 32,000 bytes, attributes in it", [](std::size_t bytes) { return AttributesInOneUri(32000, bytes); }},
        {"URI of 1,024 bytes, attributes in it", [](std::size_t bytes) { return AttributesInOneUri(1024, bytes); }},
        {"long URIs, many declared",
         [](std::size_t bytes) {
             // Here the URI travels with each item, about 1,050 bytes apiece, so some sixty items
             // fit the small size and about a thousand the large one.
             return Filled("baseDL", "echoStringArray", bytes, "",
                           "<inputStringArray xmlns:p=\"urn:" + std::string(1000, 'u') + "\">x</inputStringArray>");
         }},
        {"many namespaces per item",
         [](std::size_t bytes) {
             // The declarations sit on the item itself, so 120 bindings come into scope and leave
             // it again for each item.
             std::string declarations;
             for (int i = 0; i < 120; ++i)
                 declarations += " xmlns:n" + std::to_string(i) + "=\"urn:" + std::to_string(i) + "\"";
             return Filled("baseDL", "echoStringArray", bytes, "",
                           "<inputStringArray" + declarations + ">x</inputStringArray>");
         }},
        {"64 undeclared attributes per item",
         [](std::size_t bytes) {
             return Filled("baseDL", "echoStringArray", bytes, "",
                           "<inputStringArray" + Attributes("", 64) + ">x</inputStringArray>");
         }},
        {"nesting at the depth cap",
         [](std::size_t bytes) {
             std::string deep = "x";
             // Each pass wraps the previous text once more, so one unit is 250 nested elements
             // inside an item. Repeating the unit climbs to the same depth again and again rather
             // than going deeper.
             for (int i = 0; i < 250; ++i) deep = "<d>" + deep + "</d>";
             return Filled("baseDL", "echoStringArray", bytes, "", "<inputStringArray>" + deep + "</inputStringArray>");
         }},
        {"character references",
         [](std::size_t bytes) {
             // The 21 bytes of a unit decode to four characters and mix named, hexadecimal and
             // decimal references, all within a single string.
             return Filled("baseDL", "echoString", bytes, "<inputString>", "&amp;&#x41;&lt;&#233;", "</inputString>");
         }},
        {"one long string",
         [](std::size_t bytes) {
             return Filled("baseDL", "echoString", bytes, "<inputString>", "abcdefghij", "</inputString>");
         }},
        {"many short strings",
         [](std::size_t bytes) {
             // Each item spends 38 bytes on one character of text, which makes this shape nearly
             // all markup: more than 27,000 items at 1 MiB.
             return Filled("baseDL", "echoStringArray", bytes, "", "<inputStringArray>x</inputStringArray>");
         }},
        {"blank-padded ints",
         [](std::size_t bytes) {
             return Filled("baseDL", "echoIntegerArray", bytes, "", "<inputIntegerArray> 1 </inputIntegerArray>");
         }},
        {"ints, the last invalid",
         [](std::size_t bytes) {
             // The bad value is the tail, so every valid int comes before it and the error cannot
             // be met early.
             return Filled("baseDL", "echoIntegerArray", bytes, "", "<inputIntegerArray>1</inputIntegerArray>",
                           "<inputIntegerArray>x</inputIntegerArray>");
         }},
        {"records",
         [](std::size_t bytes) {
             return Filled("baseDL", "echoStructArray", bytes, "",
                           "<structArray><varString>s</varString><varInt>1</varInt>"
                           "<varFloat>1.5</varFloat></structArray>");
         }},
        {"encoded strings with xsi:type",
         [](std::size_t bytes) {
             // The head leaves inputStruct and varArray open, and the tail closes them, so the
             // repeated unit lands inside the array. Head and tail must be changed together.
             const std::string head =
                 "<inputStruct xsi:type=\"ns2:SOAPArrayStruct\"><varString xsi:type=\"xsd:string\">s</varString>"
                 "<varInt xsi:type=\"xsd:int\">1</varInt><varFloat xsi:type=\"xsd:float\">1</varFloat>"
                 "<varArray xsi:type=\"SOAP-ENC:Array\">";
             return Filled("cgroupB", "echoNestedArray", bytes, head, "<item xsi:type=\"xsd:string\">x</item>",
                           "</varArray></inputStruct>",
                           " SOAP-ENV:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\"");
         }},
    };
    return shapes;
}

// The XML loading restriction is applied before the services are made, once, on first use. The
// services live in a static, so the returned reference stays valid between calls.
const velt::server::EchoService& Service(const std::string& name) {
    static const auto services = [] {
        velt::server::RestrictXmlLoadingToEmbeddedSchemas();
        return velt::server::MakeEchoServices(RequestRules::Soap11);
    }();
    for (const auto& service : services) {
        if (service->Name() == name) return *service;
    }
    // A service name misspelt in a shape ends the program rather than yielding a figure for the
    // wrong service.
    std::abort();
}

// The action is sent with its quotation marks, for example "baseDL#echoString".
velt::server::EchoOutcome Ask(const Request& request, velt::server::RequestDeadline::Clock::duration budget) {
    return velt::server::AnswerSoapRequest(
        Service(request.service), kXml, "\"" + request.service + "#" + request.operation + "\"", request.body, budget);
}

// The verdict of the last iteration becomes the label, so that a row shows whether its time was
// spent on an echo or on a refusal.
void Cost(benchmark::State& state, const Request& request) {
    std::string verdict;
    for (auto _ : state) {
        const auto outcome = Ask(request, velt::server::kDefaultRequestBudget);
        verdict = outcome.verdict;
        benchmark::DoNotOptimize(outcome.envelope.data());
    }
    const double bytes = static_cast<double>(request.body.size());
    state.counters["bytes"] = bytes;
    // The inverted rate is time divided by iterations and by this value; scaling bytes by 1e-9
    // turns seconds into nanoseconds. A 1 MiB request that takes 10 ms shows about 9.5.
    state.counters["ns/byte"] =
        benchmark::Counter(bytes * 1e-9, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.SetLabel(verdict.substr(0, 60));
}

// Wall time from the request to its Fault, with a budget of 20 ms.
void Deadline(benchmark::State& state, const Request& request) {
    constexpr auto kBudget = std::chrono::milliseconds(20);
    std::string verdict;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const auto outcome = Ask(request, kBudget);
        // The clock is read before outcome is destroyed, so freeing the reply is not counted. The
        // value is used because the registration below asks for manual time.
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        verdict = outcome.verdict;
    }
    state.SetLabel(verdict.substr(0, 60));
}

// Runs during static initialisation, so the benchmarks exist before main starts. Every body is
// built here, whatever filter is given, and each registered benchmark holds its own copy.
const bool kRegistered = [] {
    for (const auto& [name, shape] : Shapes()) {
        for (const std::size_t bytes : {kSmall, kLarge}) {
            const Request request = shape(bytes);
            benchmark::RegisterBenchmark(("cost/" + name + "/" + std::to_string(bytes)).c_str(), Cost, request)
                ->Unit(benchmark::kMicrosecond);
        }
    }
    for (const auto& [name, shape] : Shapes()) {
        // The count is fixed at three because a run would otherwise repeat until the library's
        // minimum time is reached.
        benchmark::RegisterBenchmark(("deadline 20 ms/" + name).c_str(), Deadline, shape(kLarge))
            ->UseManualTime()
            ->Iterations(3)
            ->Unit(benchmark::kMillisecond);
    }
    return true;
}();

}  // namespace

BENCHMARK_MAIN();
