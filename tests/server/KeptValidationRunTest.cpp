// A validation run kept open across elements, fed each as it is parsed, judges it as a fresh
// libxml2 tree validation does once its simple values are trimmed: namespaces in scope from the element's
// ancestors, attribute values with ampersands, several attributes in one start event, padded
// values, an invalid element between valid ones, and runs ended and begun again.

#include "KeptValidationRun.h"
#include "RequestDeadline.h"
#include "RequestRejected.h"
#include "XmlDocument.h"

#include <gtest/gtest.h>
#include <libxml/parser.h>

#include <memory>
#include <string>

namespace {

using velt::server::KeptValidationRun;

const std::string kSchema = R"(<xsd:schema xmlns:xsd="http://www.w3.org/2001/XMLSchema"
    xmlns:t="urn:t" targetNamespace="urn:t">
  <xsd:simpleType name="Kind">
    <xsd:restriction base="xsd:string"><xsd:enumeration value="a&amp;b"/></xsd:restriction>
  </xsd:simpleType>
  <xsd:complexType name="Record">
    <xsd:sequence>
      <xsd:element name="name" type="xsd:string" nillable="true"/>
      <xsd:element name="count" type="xsd:int"/>
      <xsd:element name="tag" type="xsd:string" minOccurs="0" maxOccurs="unbounded"/>
    </xsd:sequence>
    <xsd:attribute name="kind" type="t:Kind"/>
    <xsd:attribute name="size" type="xsd:int"/>
    <xsd:attribute name="label" type="xsd:string"/>
  </xsd:complexType>
  <xsd:element name="record" type="t:Record"/>
  <xsd:element name="value" type="xsd:anySimpleType"/>
</xsd:schema>)";

struct SchemaFree {
    void operator()(xmlSchema* schema) const { xmlSchemaFree(schema); }
};
struct DocFree {
    void operator()(xmlDoc* doc) const { xmlFreeDoc(doc); }
};
using DocPtr = std::unique_ptr<xmlDoc, DocFree>;

std::unique_ptr<xmlSchema, SchemaFree> CompiledSchema() {
    xmlSchemaParserCtxt* parser = xmlSchemaNewMemParserCtxt(kSchema.data(), static_cast<int>(kSchema.size()));
    std::unique_ptr<xmlSchema, SchemaFree> schema(xmlSchemaParse(parser));
    xmlSchemaFreeParserCtxt(parser);
    return schema;
}

void Silently(void*, xmlErrorPtr) {}

// What a fresh tree validation says of the element.
bool TreeValid(xmlSchema* schema, xmlNode* element) {
    xmlSchemaValidCtxt* context = xmlSchemaNewValidCtxt(schema);
    xmlSchemaSetValidStructuredErrors(context, Silently, nullptr);
    const bool valid = xmlSchemaValidateOneElement(context, element) == 0;
    xmlSchemaFreeValidCtxt(context);
    return valid;
}

// The element is the first child of an envelope that declares the prefixes t, xsi and xsd.
std::string EnvelopeText(const std::string& element) {
    return "<env xmlns:t='urn:t' xmlns:xsi='http://www.w3.org/2001/XMLSchema-instance' "
           "xmlns:xsd='http://www.w3.org/2001/XMLSchema'><body>" +
           element + "</body></env>";
}

DocPtr InEnvelope(const std::string& element) {
    const std::string text = EnvelopeText(element);
    return DocPtr(xmlReadMemory(text.data(), static_cast<int>(text.size()), nullptr, nullptr, XML_PARSE_NONET));
}

bool IsInBody(const xmlNode* element) { return xmlStrEqual(element->parent->name, BAD_CAST "body"); }

// The run's verdict on the element, fed to it as it is parsed.
std::optional<std::string> Judged(KeptValidationRun& run, const std::string& element) {
    velt::server::ParseUntrustedXml(EnvelopeText(element), IsInBody, &run);
    return run.Verdict();
}

xmlNode* Operation(xmlDoc* doc) { return xmlFirstElementChild(xmlFirstElementChild(xmlDocGetRootElement(doc))); }

struct Case {
    const char* name;
    const char* element;
    bool valid;
    // The element as the run judges it, its simple values trimmed, where that differs.
    const char* trimmed = nullptr;
};

const Case kCases[] = {
    {"plain record", "<t:record><name>n</name><count>1</count></t:record>", true},
    {"repeated items", "<t:record><name>n</name><count>1</count><tag>a</tag><tag>b</tag></t:record>", true},
    {"not an int", "<t:record><name>n</name><count>one</count></t:record>", false},
    {"missing child", "<t:record><name>n</name></t:record>", false},
    {"unknown child", "<t:record><name>n</name><count>1</count><extra/></t:record>", false},
    {"undeclared root", "<t:other/>", false},
    {"nil where allowed", "<t:record><name xsi:nil='true'/><count>1</count></t:record>", true},
    {"nil where not allowed", "<t:record><name>n</name><count xsi:nil='true'/></t:record>", false},
    // xsi:type names a type by a prefix the envelope declares.
    {"type by an outer prefix", "<t:value xsi:type='xsd:int'>7</t:value>", true},
    {"typed value not of its type", "<t:value xsi:type='xsd:int'>seven</t:value>", false},
    // A nearer declaration of the prefix wins over the envelope's.
    {"prefix redeclared nearer", "<t:value xmlns:xsd='urn:elsewhere' xsi:type='xsd:int'>7</t:value>", false},
    {"attribute with an ampersand", "<t:record kind='a&amp;b'><name>n</name><count>1</count></t:record>", true},
    {"attribute spelling the escape", "<t:record kind='a&amp;#38;b'><name>n</name><count>1</count></t:record>", false},
    // Several attributes in one start event, short and long values, the one that decides last.
    {"several attributes", "<t:record label='l' size='2' kind='a&amp;b'><name>n</name><count>1</count></t:record>",
     true},
    {"several attributes, a long one",
     "<t:record label='a label longer than any short string keeps in place' size='2' kind='a&amp;b'>"
     "<name>n</name><count>1</count></t:record>",
     true},
    {"several attributes, the last invalid",
     "<t:record label='l' kind='a&amp;b' size='two'><name>n</name><count>1</count></t:record>", false},
    {"several attributes, then fewer on a child",
     "<t:record label='l' size='2'><name xsi:nil='true'/>"
     "<count>1</count></t:record>",
     true},
    // White space around a simple value is not judged, as XML Schema collapses it around numbers.
    {"a padded int", "<t:record><name> n </name><count>\n 1 </count></t:record>", true,
     "<t:record><name>n</name><count>1</count></t:record>"},
    {"a padded int in pieces", "<t:record><name>n</name><count> 1<!-- c -->2 </count></t:record>", true,
     "<t:record><name>n</name><count>12</count></t:record>"},
    {"a padded bad int", "<t:record><name>n</name><count> x </count></t:record>", false,
     "<t:record><name>n</name><count>x</count></t:record>"},
    {"text around children", "<t:record>x<name>n</name><count>1</count></t:record>", false},
};

TEST(KeptValidationRunTest, JudgesEachElementAsATreeValidationDoes) {
    const auto schema = CompiledSchema();
    ASSERT_TRUE(schema);
    KeptValidationRun run(schema.get());
    // Twice over, so that each case also follows every other, and long enough that the run is
    // ended and begun again on the way.
    for (int round = 0; round < 2; ++round) {
        for (const Case& c : kCases) {
            for (int repeat = 0; repeat < 10; ++repeat) {
                const DocPtr trimmed = InEnvelope(c.trimmed ? c.trimmed : c.element);
                ASSERT_TRUE(trimmed) << c.name;
                ASSERT_EQ(TreeValid(schema.get(), Operation(trimmed.get())), c.valid) << c.name;
                EXPECT_EQ(!Judged(run, c.element), c.valid) << c.name << ", round " << round;
            }
        }
    }
}

// The parse looks at the request's time as it goes: a run whose time ran out stops, and the
// next element is judged afresh.
TEST(KeptValidationRunTest, StopsWhenTheRequestsTimeRunsOutAndJudgesTheNextAfresh) {
    const auto schema = CompiledSchema();
    ASSERT_TRUE(schema);
    KeptValidationRun run(schema.get());
    std::string tags;
    for (int i = 0; i < 1000; ++i) tags += "<tag>t</tag>";
    const std::string record = "<t:record><name>n</name><count>1</count>" + tags + "</t:record>";
    {
        const velt::server::RequestDeadline spent(std::chrono::seconds(0));
        EXPECT_THROW(Judged(run, record), velt::server::RequestRejected);
    }
    EXPECT_EQ(Judged(run, record), std::nullopt);
}

}  // namespace
