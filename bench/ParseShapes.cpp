// Hostile reply shapes (many attributes on one element, many namespace declarations on one
// element, many distinct element names, deep nesting), each in UTF-8 and in UTF-16, at 1, 8
// and 64 MiB, taken in three ways: by the runtime (Reply::Parse), by bare expat and by bare
// libxml2 SAX2 with no handlers. The figure that matters is the time per MiB: flat down the
// sizes means linear. VELT_BENCH_MAX_MIB (default 64) leaves out the larger sizes, for a
// library that is known to be quadratic on some shape.
#include <cstdlib>
#include <cstring>
#include <string>

#include <benchmark/benchmark.h>
#include <expat.h>
#include <libxml/parser.h>

#include "Utf16.h"
#include "message/Reply.h"

namespace {

enum Shape { kAttributes, kNamespaces, kNames, kNesting };
enum Encoding { kUtf8, kUtf16 };
const char* const kShapeNames[] = {"attributes", "namespaces", "names", "nesting"};

// The body of the one element of the Body, grown until the reply reaches `target` bytes of UTF-8.
std::string Body(Shape shape, size_t target) {
    std::string open = "<m:r xmlns:m='http://soapinterop.org/'>", inner, close = "</m:r>";
    switch (shape) {
        // U+2700 is the bytes 00 27 in UTF-16LE: an apostrophe to whoever counts bytes.
        case kAttributes:
            inner = "<v z='\u2700'";
            for (size_t i = 0; inner.size() < target; ++i) inner += " a" + std::to_string(i) + "='1'";
            inner += "/>";
            break;
        case kNamespaces:
            inner = "<v z='\u2700'";
            for (size_t i = 0; inner.size() < target; ++i)
                inner += " xmlns:p" + std::to_string(i) + "='urn:" + std::to_string(i) + "'";
            inner += "/>";
            break;
        case kNames:
            for (size_t i = 0; inner.size() < target; ++i) inner += "<n" + std::to_string(i) + "/>";
            break;
        case kNesting: {
            size_t depth = target / 7;
            inner.reserve(depth * 7);
            for (size_t i = 0; i < depth; ++i) inner += "<a>";
            for (size_t i = 0; i < depth; ++i) inner += "</a>";
            break;
        }
    }
    return open + inner + close;
}

std::string Reply(Shape shape, Encoding encoding, size_t mib) {
    std::string text = std::string("<?xml version='1.0' encoding='") + (encoding == kUtf8 ? "UTF-8" : "UTF-16") +
                       "'?><SOAP-ENV:Envelope xmlns:SOAP-ENV='http://schemas.xmlsoap.org/soap/envelope/'>"
                       "<SOAP-ENV:Body>";
    // UTF-16 doubles the bytes: the same decoded document, so the same element counts, at half the size.
    size_t target = mib << 20;
    if (encoding == kUtf16) target /= 2;
    text += Body(shape, target) + "</SOAP-ENV:Body></SOAP-ENV:Envelope>";
    return encoding == kUtf8 ? text : velt::test::Utf16(text);
}

bool ParseWithExpat(const std::string& reply) {
    XML_Parser parser = XML_ParserCreateNS(nullptr, '\x01');
    bool parsed = XML_Parse(parser, reply.data(), static_cast<int>(reply.size()), XML_TRUE) == XML_STATUS_OK;
    XML_ParserFree(parser);
    return parsed;
}

void Ignore(void*, const char*, ...) {}

bool ParseWithLibxml2(const std::string& reply) {
    xmlSAXHandler sax;
    std::memset(&sax, 0, sizeof sax);
    sax.initialized = XML_SAX2_MAGIC;
    xmlSetGenericErrorFunc(nullptr, &Ignore);
    xmlParserCtxtPtr parser = xmlCreatePushParserCtxt(&sax, nullptr, nullptr, 0, nullptr);
    xmlCtxtUseOptions(parser, XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_HUGE);
    const size_t chunk = 256 * 1024;
    for (size_t offset = 0; offset < reply.size(); offset += chunk) {
        size_t length = std::min(chunk, reply.size() - offset);
        if (xmlParseChunk(parser, reply.data() + offset, static_cast<int>(length), offset + length == reply.size()))
            break;
    }
    bool parsed = parser->wellFormed;
    xmlFreeParserCtxt(parser);
    return parsed;
}

bool ParseWithRuntime(const std::string& reply) {
    return velt::Reply::Parse(PROVIDER_FLAT_ENCODED, reply.data(), reply.size())->IsEnvelope();
}

template <bool (*Parse)(const std::string&)>
void BM_Shape(benchmark::State& state) {
    const Shape shape = static_cast<Shape>(state.range(0));
    const Encoding encoding = static_cast<Encoding>(state.range(1));
    const size_t mib = static_cast<size_t>(state.range(2));
    const char* limit = std::getenv("VELT_BENCH_MAX_MIB");
    if (mib > static_cast<size_t>(limit ? std::atol(limit) : 64)) return state.SkipWithError("left out");
    const std::string reply = Reply(shape, encoding, mib);
    bool accepted = false;
    for (auto _ : state) accepted = Parse(reply);
    state.SetLabel(std::string(kShapeNames[shape]) + (encoding == kUtf8 ? " utf-8 " : " utf-16 ") +
                   std::to_string(mib) + " MiB" + (accepted ? " accepted" : " refused"));
    state.counters["per_MiB"] = benchmark::Counter(
        static_cast<double>(mib), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void Shapes(benchmark::internal::Benchmark* b) {
    for (int shape = kAttributes; shape <= kNesting; ++shape)
        for (int encoding = kUtf8; encoding <= kUtf16; ++encoding)
            for (int mib : {1, 8, 64}) b->Args({shape, encoding, mib});
    b->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(1);
}

BENCHMARK_TEMPLATE(BM_Shape, ParseWithRuntime)->Name("Runtime")->Apply(Shapes);
BENCHMARK_TEMPLATE(BM_Shape, ParseWithExpat)->Name("Expat")->Apply(Shapes);
BENCHMARK_TEMPLATE(BM_Shape, ParseWithLibxml2)->Name("Libxml2Sax")->Apply(Shapes);

}  // namespace

BENCHMARK_MAIN();
