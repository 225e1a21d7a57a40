// The tables keyed by what a peer writes, on the reader's hot path: the reply tree's name
// table (a few dozen names, looked up at every element) and the id index of multi-reference
// values (tens of thousands of short ids, inserted once and looked up once each). The
// candidates: std::unordered_map with std::hash, the same with the runtime's KeyedHash
// (SipHash-2-4 from libsodium), Abseil's flat_hash_map with its default hash, with
// absl::Hash proper, and with KeyedHash. Then the id
// index again with keys built to collide under std::hash, against random keys of the same
// length and count: the cost a hostile peer can force.
#include <array>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <absl/container/flat_hash_map.h>
#include <benchmark/benchmark.h>
#include "KeyedHash.h"
#include "StdHashCollisions.h"

namespace {

// absl::Hash<std::string_view> is std::hash on Debian's Abseil, which is built with its own
// string_view (ABSL_OPTION_USE_STD_STRING_VIEW 0): its own hash is reached through absl::string_view.
struct AbslStringHash {
    size_t operator()(std::string_view key) const {
        return absl::Hash<absl::string_view>()(absl::string_view(key.data(), key.size()));
    }
};

using StdTable = std::unordered_map<std::string_view, uint32_t>;
using StdSipTable = std::unordered_map<std::string_view, uint32_t, velt::KeyedHash>;
using AbslTable = absl::flat_hash_map<std::string_view, uint32_t>;
using AbslViewTable = absl::flat_hash_map<std::string_view, uint32_t, AbslStringHash>;
using AbslSipTable = absl::flat_hash_map<std::string_view, uint32_t, velt::KeyedHash>;

// Names as the tree keys them: "uri\x01local", as in an echoNestedArray reply and its envelope.
std::vector<std::string> ReplyNames() {
    const char* const uris[] = {"http://schemas.xmlsoap.org/soap/envelope/", "http://soapinterop.org/",
                                "http://soapinterop.org/xsd", "http://www.w3.org/2001/XMLSchema-instance",
                                "http://schemas.xmlsoap.org/soap/encoding/", ""};
    const char* const locals[] = {"Envelope",  "Body",      "Header",   "echoNestedArrayResponse",
                                  "return",    "varString", "varInt",   "varFloat",
                                  "varArray",  "item",      "type",     "arrayType",
                                  "encodingStyle", "id",    "href",     "root"};
    std::vector<std::string> names;
    for (const char* uri : uris)
        for (const char* local : locals) names.push_back(*uri ? std::string(uri) + '\x01' + local : local);
    return names;
}

// Ids as a toolkit writes them: "id0", "id1", ...
std::vector<std::string> CountedIds(size_t count) {
    std::vector<std::string> ids;
    for (size_t i = 0; i < count; ++i) ids.push_back("id" + std::to_string(i));
    return ids;
}

std::vector<std::string> RandomKeys(size_t count, size_t length) {
    std::mt19937_64 random(7);
    std::vector<std::string> keys(count, std::string(length, ' '));
    for (auto& key : keys)
        for (char& c : key) c = static_cast<char>('a' + random() % 26);
    return keys;
}

// The element names of a reply, looked up in document order: a lookup per element.
template <typename Table>
void BM_NameLookups(benchmark::State& state) {
    const std::vector<std::string> names = ReplyNames();
    Table table;
    for (uint32_t i = 0; i < names.size(); ++i) table.emplace(names[i], i);
    std::vector<std::string_view> order;
    std::mt19937 random(1);
    for (int i = 0; i < 4096; ++i) order.push_back(names[random() % names.size()]);
    for (auto _ : state) {
        uint32_t sum = 0;
        for (std::string_view name : order) sum += table.find(name)->second;
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * order.size()));
}

// The id index: every id inserted into a table growing from empty, then each looked up once.
template <typename Table>
void IndexAndLookUp(benchmark::State& state, const std::vector<std::string>& keys) {
    for (auto _ : state) {
        Table table;
        for (uint32_t i = 0; i < keys.size(); ++i) table.emplace(keys[i], i);
        uint32_t sum = 0;
        for (const std::string& key : keys) sum += table.find(key)->second;
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * keys.size()));
}

template <typename Table>
void BM_IdIndex(benchmark::State& state) {
    IndexAndLookUp<Table>(state, CountedIds(static_cast<size_t>(state.range(0))));
}

template <typename Table>
void BM_CollidingIds(benchmark::State& state) {
    IndexAndLookUp<Table>(state, velt::test::StdHashCollisions(static_cast<size_t>(state.range(0))));
}

template <typename Table>
void BM_RandomIdsOfCollidingLength(benchmark::State& state) {
    const size_t count = static_cast<size_t>(state.range(0));
    IndexAndLookUp<Table>(state, RandomKeys(count, velt::test::StdHashCollisions(count).front().size()));
}

#define VELT_FOR_EACH_TABLE(bench, ...)                                          \
    BENCHMARK_TEMPLATE(bench, StdTable)->Name(#bench "/std")__VA_ARGS__;         \
    BENCHMARK_TEMPLATE(bench, StdSipTable)->Name(#bench "/std_sip")__VA_ARGS__;  \
    BENCHMARK_TEMPLATE(bench, AbslTable)->Name(#bench "/absl")__VA_ARGS__;       \
    BENCHMARK_TEMPLATE(bench, AbslViewTable)->Name(#bench "/absl_view")__VA_ARGS__; \
    BENCHMARK_TEMPLATE(bench, AbslSipTable)->Name(#bench "/absl_sip")__VA_ARGS__

VELT_FOR_EACH_TABLE(BM_NameLookups);
VELT_FOR_EACH_TABLE(BM_IdIndex, ->Arg(100)->Arg(65000));
VELT_FOR_EACH_TABLE(BM_RandomIdsOfCollidingLength, ->Arg(65000)->Unit(benchmark::kMillisecond));
VELT_FOR_EACH_TABLE(BM_CollidingIds, ->Arg(65000)->Unit(benchmark::kMillisecond)->Iterations(1));

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
