// What Call puts on the wire for each kind of parameter, in both styles, compared as XML.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "ScriptedCallTest.h"
#include "TestRecords.h"
#include "Times.h"
#include "XmlEquivalent.h"

namespace velt::test {
namespace {

// Expected uses this for the encoded style only; literal requests are expected without the
// attribute.
constexpr const char* kEncodedStyle = " SOAP-ENV:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\"";

// Each check compares two documents with XmlEquivalent: Expected builds the envelope that should
// be sent, and Sent runs a whole operation and returns the body the server recorded. Sent closes
// the call again, so one test can use it many times, in either style.
class RequestWireTest : public ScriptedCallTest {
protected:
    // Runs one operation "echoValue" whose parameters `add` adds; the request body sent.
    std::string Sent(PROVIDERTYPE style, const std::function<void(Call&)>& add) {
        m_server.Enqueue(ScriptedReply::Xml(Response("echoValue", "")));
        // The count taken before the call tells a new request from an old one. If Invoke sends
        // nothing, the result is an empty string and not the body of the previous request.
        const size_t before = m_server.Requests().size();
        // EXPECT is used because gtest's ASSERT macros need a function that returns void, and this
        // one returns a string.
        EXPECT_EQ(m_call.Initialize(style, 0), 0);
        m_call.SetTransportProperty(TRANSPORT_SOAP_ACTION, "test#echoValue");
        m_call.SetSOAPVersion(SOAP_V11);
        m_call.SetOperation("echoValue", kOperationsNs);
        // Parameters belong to the operation just set, so they are added after SetOperation and
        // before Invoke. They point at variables of the test, which live longer than this call.
        add(m_call);
        EXPECT_EQ(m_call.Invoke(), 0);
        m_call.UnInitialize();
        const auto requests = m_server.Requests();
        return requests.size() > before ? requests.back().body : std::string();
    }

    // `parameters` is put in as it stands, so callers pass finished XML with its special
    // characters already escaped.
    static std::string Expected(PROVIDERTYPE style, const std::string& parameters) {
        return Envelope("<ns1:echoValue xmlns:ns1=\"http://soapinterop.org/\">" + parameters + "</ns1:echoValue>",
                        WithEnvelopeAttributes(style == PROVIDER_FLAT_ENCODED ? kEncodedStyle : ""));
    }
};

TEST_F(RequestWireTest, EverySimpleTypeInBothStyles) {
    // The smallest int32_t is written as a subtraction because the literal 2147483648 does not fit
    // in an int.
    int32_t integer = -2147483647 - 1;
    float real = 1.4214f;
    // A string parameter is passed as the address of a char pointer, so the text needs a variable
    // of its own. The const_cast is there for that type.
    char* text = const_cast<char*>("a < b & \"c\" > d");
    int16_t shortValue = -32768;
    int8_t byteValue = -128;
    uint32_t unsignedValue = 4294967295u;
    xsd__boolean boolean = 1;
    uint16_t unsignedShort = 65535;
    uint8_t unsignedByte = 255;
    double doubleValue = 12345.679;
    double decimal = 1234.56789;
    // 90061 seconds are 86400 + 3600 + 60 + 1, that is one day, one hour, one minute and one
    // second: P1DT1H1M1S.
    int32_t duration = 90061;
    tm moment = UtcTime(2001, 2, 3, 4, 5, 6);
    char* uri = const_cast<char*>("http://example.test/?a=1&b=2");
    char* qname = const_cast<char*>("localName");
    // One buffer serves both binary types: hex takes the first three bytes, giving 00ABFF, and
    // base64 the last two, "hi", giving aGk=.
    unsigned char bytes[] = {0x00, 0xab, 0xff, 'h', 'i'};
    xsd__hexBinary hex{bytes, 3};
    xsd__base64Binary base64{bytes + 3, 2};

    // `text` is the value as it stands in the XML, already escaped. `typeName` is used for
    // xsi:type in the encoded style and as the label of a failure.
    struct Case {
        XSDTYPETag type;
        void* value;
        const char* typeName;
        const char* text;
    };
    // AddParameter gets a void pointer, so nothing but the type tag tells how to read the
    // variable, and its width must fit the tag. SCHEMA_LONG and SCHEMA_INTEGER read the same
    // 32-bit integer as SCHEMA_INT, and SCHEMA_UNSIGNEDLONG a 32-bit unsigned one. The three time
    // types share one tm and differ only in the part they write.
    const Case cases[] = {
        {SCHEMA_INT, &integer, "int", "-2147483648"},
        {SCHEMA_FLOAT, &real, "float", "1.4214"},
        {SCHEMA_STRING, &text, "string", "a &lt; b &amp; \"c\" &gt; d"},
        {SCHEMA_LONG, &integer, "long", "-2147483648"},
        {SCHEMA_SHORT, &shortValue, "short", "-32768"},
        {SCHEMA_BYTE, &byteValue, "byte", "-128"},
        {SCHEMA_UNSIGNEDLONG, &unsignedValue, "unsignedLong", "4294967295"},
        {SCHEMA_BOOLEAN, &boolean, "boolean", "true"},
        {SCHEMA_UNSIGNEDINT, &unsignedValue, "unsignedInt", "4294967295"},
        {SCHEMA_UNSIGNEDSHORT, &unsignedShort, "unsignedShort", "65535"},
        {SCHEMA_UNSIGNEDBYTE, &unsignedByte, "unsignedByte", "255"},
        {SCHEMA_DOUBLE, &doubleValue, "double", "12345.679"},
        {SCHEMA_DECIMAL, &decimal, "decimal", "1234.56789"},
        {SCHEMA_DURATION, &duration, "duration", "P1DT1H1M1S"},
        {SCHEMA_DATETIME, &moment, "dateTime", "2001-02-03T04:05:06Z"},
        {SCHEMA_TIME, &moment, "time", "04:05:06Z"},
        {SCHEMA_DATE, &moment, "date", "2001-02-03"},
        {SCHEMA_INTEGER, &integer, "integer", "-2147483648"},
        {SCHEMA_ANYURI, &uri, "anyURI", "http://example.test/?a=1&amp;b=2"},
        {SCHEMA_QNAME, &qname, "QName", "localName"},
        {SCHEMA_HEXBINARY, &hex, "hexBinary", "00ABFF"},
        {SCHEMA_BASE64BINARY, &base64, "base64Binary", "aGk="},
    };
    // Each case is sent twice: the literal element carries only the text, the encoded one its
    // xsi:type as well.
    for (const Case& c : cases) {
        const auto add = [&](Call& call) { call.AddParameter(c.value, "inputValue", c.type); };
        EXPECT_TRUE(
            XmlEquivalent(Expected(PROVIDER_OBJECT_LITERAL, std::string("<inputValue>") + c.text + "</inputValue>"),
                          Sent(PROVIDER_OBJECT_LITERAL, add)))
            << c.typeName;
        EXPECT_TRUE(XmlEquivalent(Expected(PROVIDER_FLAT_ENCODED, std::string("<inputValue xsi:type=\"xsd:") +
                                                                      c.typeName + "\">" + c.text + "</inputValue>"),
                                  Sent(PROVIDER_FLAT_ENCODED, add)))
            << c.typeName;
    }
}

TEST_F(RequestWireTest, ParametersGoInCallOrder) {
    float real = 1.5f;
    int32_t integer = 5;
    char* text = const_cast<char*>("s");
    // The elements are expected in the order of these three calls, whatever their types.
    const auto add = [&](Call& call) {
        call.AddParameter(&real, "inputFloat", SCHEMA_FLOAT);
        call.AddParameter(&integer, "inputInteger", SCHEMA_INT);
        call.AddParameter(&text, "inputString", SCHEMA_STRING);
    };
    EXPECT_TRUE(XmlEquivalent(
        Expected(PROVIDER_OBJECT_LITERAL,
                 "<inputFloat>1.5</inputFloat><inputInteger>5</inputInteger><inputString>s</inputString>"),
        Sent(PROVIDER_OBJECT_LITERAL, add)));
}

TEST_F(RequestWireTest, ArraysInBothStyles) {
    char* strings[] = {const_cast<char*>("a"), const_cast<char*>("b&c")};
    int32_t integers[] = {1, -2, 3};
    float reals[] = {1.5f, -0.25f};
    // A Velt_Array is the address of the items and their count. For strings the items are char
    // pointers.
    Velt_Array stringArray{strings, 2};
    Velt_Array integerArray{integers, 3};
    Velt_Array realArray{reals, 2};
    // An empty array differs by style: the literal request has no inputArray element at all, while
    // the encoded one has an element of size [0] without items.
    Velt_Array empty{nullptr, 0};

    struct Case {
        Velt_Array* array;
        XSDTYPETag type;
        const char* itemType;
        std::vector<std::string> items;
    };
    // The items are given as XML text, so "b&c" in the array is "b&amp;c" here.
    const Case cases[] = {
        {&stringArray, SCHEMA_STRING, "string", {"a", "b&amp;c"}},
        {&integerArray, SCHEMA_INT, "int", {"1", "-2", "3"}},
        {&realArray, SCHEMA_FLOAT, "float", {"1.5", "-0.25"}},
        {&empty, SCHEMA_STRING, "string", {}},
    };
    for (const Case& c : cases) {
        const auto add = [&](Call& call) { call.AddBasicArrayParameter(c.array, c.type, "inputArray"); };
        std::string literal;
        // The encoded array states its item type and size in one attribute, for example xsd:int[3]
        // for the three integers.
        std::string encoded =
            "<inputArray xsi:type=\"SOAP-ENC:Array\" SOAP-ENC:arrayType=\"xsd:" + std::string(c.itemType) + "[" +
            std::to_string(c.items.size()) + "]\"" + " xmlns:SOAP-ENC=\"http://schemas.xmlsoap.org/soap/encoding/\">";
        // Literal items repeat the name of the array itself. Encoded items are all named "item"
        // and stand inside the one array element.
        for (const std::string& item : c.items) {
            literal += "<inputArray>" + item + "</inputArray>";
            encoded += "<item xsi:type=\"xsd:" + std::string(c.itemType) + "\">" + item + "</item>";
        }
        encoded += "</inputArray>";
        EXPECT_TRUE(XmlEquivalent(Expected(PROVIDER_OBJECT_LITERAL, literal), Sent(PROVIDER_OBJECT_LITERAL, add)))
            << c.itemType << " x" << c.items.size();
        EXPECT_TRUE(XmlEquivalent(Expected(PROVIDER_FLAT_ENCODED, encoded), Sent(PROVIDER_FLAT_ENCODED, add)))
            << c.itemType << " x" << c.items.size();
    }
}

TEST_F(RequestWireTest, RecordsInBothStyles) {
    // The nearest float to 12345.734 is 12345.734375. The request is expected to hold the short
    // form 12345.734, which still reads back as the same float.
    TestStruct records[] = {{const_cast<char*>("first <1>"), 5000, 12345.734f},
                            {const_cast<char*>("second"), -1, 0.5f}};
    Velt_Array array{records, 2};
    const RecordCallbacks literal = LiteralStruct();
    const RecordCallbacks encoded = EncodedStruct();
    // The literal checks share this text for a single record and for an array item, since the
    // members look the same in both.
    const std::string first =
        "<varString>first &lt;1&gt;</varString><varInt>5000</varInt><varFloat>12345.734</varFloat>";
    const std::string second = "<varString>second</varString><varInt>-1</varInt><varFloat>0.5</varFloat>";

    EXPECT_TRUE(XmlEquivalent(Expected(PROVIDER_OBJECT_LITERAL, "<structInput>" + first + "</structInput>"),
                              Sent(PROVIDER_OBJECT_LITERAL, [&](Call& call) {
                                  call.AddCmplxParameter(&records[0], literal.write, literal.release, "structInput",
                                                         "");
                              })));
    EXPECT_TRUE(XmlEquivalent(
        Expected(PROVIDER_OBJECT_LITERAL,
                 "<structArray>" + first + "</structArray><structArray>" + second + "</structArray>"),
        Sent(PROVIDER_OBJECT_LITERAL, [&](Call& call) {
            // A record array in the literal style repeats the element once for each record, as
            // basic arrays do. The size callback is passed too, because a void pointer does not
            // tell where the second record begins.
            call.AddCmplxArrayParameter(&array, literal.write, literal.release, literal.size, "structArray", "");
        })));
    EXPECT_TRUE(XmlEquivalent(
        Expected(
            PROVIDER_FLAT_ENCODED,
            "<inputStruct xsi:type=\"ns2:SOAPStruct\" xmlns:ns2=\"http://soapinterop.org/xsd\">"
            "<varString xsi:type=\"xsd:string\">first &lt;1&gt;</varString><varInt xsi:type=\"xsd:int\">5000</varInt>"
            "<varFloat xsi:type=\"xsd:float\">12345.734</varFloat></inputStruct>"),
        Sent(PROVIDER_FLAT_ENCODED, [&](Call& call) {
            // The element name inputStruct comes from this call, while the type name SOAPStruct
            // and its namespace come from the write callback.
            call.AddCmplxParameter(&records[0], encoded.write, encoded.release, "inputStruct", nullptr);
        })));
}

}  // namespace
}  // namespace velt::test
