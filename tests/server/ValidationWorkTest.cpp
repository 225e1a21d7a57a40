// A request is validated in one pass that stops at its first error: what libxml2 allocates
// to judge an invalid request does not grow with the errors after the first. Counted by
// libxml2's own allocator hooks, so that nothing here depends on the machine's speed.
#include "EmbeddedWsdl.h"
#include "SchemaValidator.h"
#include "XmlDocument.h"

#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/xmlmemory.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

std::atomic<long> g_allocations{0};

void* CountedMalloc(size_t size) {
    ++g_allocations;
    return std::malloc(size);
}
void* CountedRealloc(void* block, size_t size) {
    ++g_allocations;
    return std::realloc(block, size);
}
char* CountedStrdup(const char* text) {
    ++g_allocations;
    return strdup(text);
}

using velt::server::SchemaValidator;

std::string EchoStringArray(const std::string& items) {
    return "<e:Envelope xmlns:e='http://schemas.xmlsoap.org/soap/envelope/'><e:Body>"
           "<ns1:echoStringArray xmlns:ns1='http://soapinterop.org/'>" +
           items + "</ns1:echoStringArray></e:Body></e:Envelope>";
}

bool IsInBody(const xmlNode* element) { return xmlStrEqual(element->parent->name, BAD_CAST "Body"); }

// What parsing the request and judging its operation element as it is parsed allocates.
long AllocationsToValidate(const SchemaValidator& validator, const std::string& request) {
    velt::server::KeptValidationRun& run = validator.ThreadRun();
    const long before = g_allocations;
    velt::server::ParseUntrustedXml(request, IsInBody, &run);
    EXPECT_TRUE(run.Verdict());
    return g_allocations - before;
}

TEST(ValidationWork, AnInvalidRequestIsJudgedByItsFirstErrorAlone) {
    velt::server::RestrictXmlLoadingToEmbeddedSchemas();
    const SchemaValidator validator(velt::server::EmbeddedWsdl("baseDL.wsdl"), "baseDL");
    std::string attributes;
    for (int i = 0; i < 64; ++i) attributes += " a" + std::to_string(i) + "='v'";
    const std::string bad = "<inputStringArray" + attributes + ">x</inputStringArray>";
    std::string manyBad;
    for (int i = 0; i < 500; ++i) manyBad += bad;
    const std::string one = EchoStringArray(bad + "<inputStringArray>y</inputStringArray>");
    const std::string many = EchoStringArray(bad + manyBad);

    AllocationsToValidate(validator, one);  // the thread's run and parser made
    const long forOne = AllocationsToValidate(validator, one);
    const long forMany = AllocationsToValidate(validator, many);
    // 500 more elements of 64 errors each would take some 100,000 more.
    EXPECT_LT(forMany, forOne + 100) << forOne << " allocations for one error, " << forMany << " for many";
}

}  // namespace

int main(int argc, char** argv) {
    // Before libxml2 allocates anything, so that every block it frees was counted in.
    xmlMemSetup(std::free, CountedMalloc, CountedRealloc, CountedStrdup);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
