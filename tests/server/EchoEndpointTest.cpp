// The request handling of the reference server, without HTTP: valid requests get the echo a
// correct server sends, anything the service descriptions do not allow gets a Fault.

#include "EchoEndpoint.h"
#include "EchoServices.h"
#include "SchemaValidator.h"
#include "Envelopes.h"
#include "XmlEquivalent.h"

#include <gtest/gtest.h>

#include <map>

namespace velt::server {
namespace {

const std::string kEncoded = " SOAP-ENV:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\"";

const std::string kOperationsDeclaration = " xmlns:ns1=\"http://soapinterop.org/\"";

// Bodies name the operations namespace ns1 without declaring it.
std::string Envelope(const std::string& body) {
    return test::Envelope(body, test::WithEnvelopeAttributes(kOperationsDeclaration));
}

std::string EncodedEnvelope(const std::string& body) {
    return test::Envelope(body, test::WithEnvelopeAttributes(kOperationsDeclaration + kEncoded));
}

std::string EnvelopeWithHeader(const std::string& header, const std::string& body) {
    test::EnvelopeParts parts = test::WithEnvelopeAttributes(kOperationsDeclaration);
    parts.header = header;
    return test::Envelope(body, parts);
}

std::string Typed(const std::string& name, const std::string& type, const std::string& value) {
    return "<" + name + " xsi:type=\"" + type + "\">" + value + "</" + name + ">";
}

std::string EncodedStruct(const std::string& name, const std::string& s, const std::string& i, const std::string& f,
                          const std::string& type = "ns2:SOAPStruct", const std::string& extra = "") {
    return "<" + name + " xsi:type=\"" + type + "\">" + Typed("varString", "xsd:string", s) +
           Typed("varInt", "xsd:int", i) + Typed("varFloat", "xsd:float", f) + extra + "</" + name + ">";
}

const std::string kLiteralStruct = "<varString>a &amp; b</varString><varInt>5000</varInt><varFloat>12345.734</varFloat>";

class EchoEndpointTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        RestrictXmlLoadingToEmbeddedSchemas();
        for (auto& service : MakeEchoServices()) services()[service->Name()] = std::move(service);
    }
    static std::map<std::string, std::unique_ptr<EchoService>>& services() {
        static std::map<std::string, std::unique_ptr<EchoService>> all;
        return all;
    }
    static EchoOutcome Post(const std::string& service, const std::string& operation, const std::string& body) {
        return AnswerSoapRequest(*services().at(service), "text/xml; charset=utf-8",
                                 "\"" + service + "#" + operation + "\"", body);
    }
};

struct EchoCase {
    const char* service;
    const char* operation;
    std::string requestBody;
    std::string expectedBody;
};

TEST_F(EchoEndpointTest, ValidRequestsGetTheirEcho) {
    const std::string array = "<varArray xsi:type=\"SOAP-ENC:Array\" SOAP-ENC:arrayType=\"xsd:string[2]\">" +
                              Typed("item", "xsd:string", "red") + Typed("item", "xsd:string", "&lt;blue&gt;") +
                              "</varArray>";
    const std::string emptyArray = "<varArray xsi:type=\"SOAP-ENC:Array\" SOAP-ENC:arrayType=\"xsd:string[0]\"/>";
    const EchoCase cases[] = {
        {"baseDL", "echoStruct", "<ns1:echoStruct><structInput>" + kLiteralStruct + "</structInput></ns1:echoStruct>",
         "<ns1:echoStructResponse><structReturn>" + kLiteralStruct + "</structReturn></ns1:echoStructResponse>"},
        {"baseDL", "echoIntegerArray",
         "<ns1:echoIntegerArray><inputIntegerArray>1</inputIntegerArray><inputIntegerArray>-2</inputIntegerArray></ns1:echoIntegerArray>",
         "<ns1:echoIntegerArrayResponse><echoIntegerArrayReturn>1</echoIntegerArrayReturn><echoIntegerArrayReturn>-2</echoIntegerArrayReturn></ns1:echoIntegerArrayResponse>"},
        {"baseDL", "echoStringArray", "<ns1:echoStringArray/>", "<ns1:echoStringArrayResponse/>"},
        {"baseDL", "echoVoid", "<ns1:echoVoid/>", "<ns1:echoVoidResponse/>"},
        // Surrounding white space is part of a string but not of a number.
        {"groupBDL", "echoSimpleTypesAsStruct",
         "<ns1:echoSimpleTypesAsStruct><inputFloat>\n 1.5 </inputFloat><inputInteger> 12 </inputInteger><inputString> s </inputString></ns1:echoSimpleTypesAsStruct>",
         "<ns1:echoSimpleTypesAsStructResponse><echoSimpleTypesAsStructReturn><varString> s </varString><varInt> 12 </varInt><varFloat>\n 1.5 </varFloat></echoSimpleTypesAsStructReturn></ns1:echoSimpleTypesAsStructResponse>"},
        {"baseDL", "echoString", "<ns1:echoString><inputString><![CDATA[<&>]]></inputString></ns1:echoString>",
         "<ns1:echoStringResponse><echoStringReturn>&lt;&amp;&gt;</echoStringReturn></ns1:echoStringResponse>"},
        {"groupBDL", "echoStructAsSimpleTypes",
         "<ns1:echoStructAsSimpleTypes><inputStruct>" + kLiteralStruct + "</inputStruct></ns1:echoStructAsSimpleTypes>",
         "<ns1:echoStructAsSimpleTypesResponse><String>a &amp; b</String><Int>5000</Int><Float>12345.734</Float></ns1:echoStructAsSimpleTypesResponse>"},
        {"groupBDL", "echoSimpleTypesAsStruct",
         "<ns1:echoSimpleTypesAsStruct><inputFloat>1.4214</inputFloat><inputInteger>56</inputInteger><inputString>s</inputString></ns1:echoSimpleTypesAsStruct>",
         "<ns1:echoSimpleTypesAsStructResponse><echoSimpleTypesAsStructReturn><varString>s</varString><varInt>56</varInt><varFloat>1.4214</varFloat></echoSimpleTypesAsStructReturn></ns1:echoSimpleTypesAsStructResponse>"},
        {"groupBDL", "echoNestedArray",
         "<ns1:echoNestedArray><inputArrayStruct>" + kLiteralStruct + "<varArray>x</varArray><varArray>y</varArray></inputArrayStruct></ns1:echoNestedArray>",
         "<ns1:echoNestedArrayResponse><outputArrayStruct>" + kLiteralStruct + "<varArray>x</varArray><varArray>y</varArray></outputArrayStruct></ns1:echoNestedArrayResponse>"},
        {"cgroupB", "echoStructAsSimpleTypes",
         "<ns1:echoStructAsSimpleTypes" + kEncoded + ">" + EncodedStruct("inputStruct", "s", "5", "1.5") + "</ns1:echoStructAsSimpleTypes>",
         "<ns1:echoStructAsSimpleTypesResponse>" + Typed("outputString", "xsd:string", "s") +
             Typed("outputInteger", "xsd:int", "5") + Typed("outputFloat", "xsd:float", "1.5") +
             "</ns1:echoStructAsSimpleTypesResponse>"},
        {"cgroupB", "echoSimpleTypesAsStruct",
         "<ns1:echoSimpleTypesAsStruct" + kEncoded + ">" + Typed("inputFloat", "xsd:float", "1.4214") +
             Typed("inputInteger", "xsd:int", " 56 ") + Typed("inputString", "xsd:string", " s ") + "</ns1:echoSimpleTypesAsStruct>",
         "<ns1:echoSimpleTypesAsStructResponse>" + EncodedStruct("return", " s ", "56", "1.4214") +
             "</ns1:echoSimpleTypesAsStructResponse>"},
        // Members in any order (the records are xsd:all), a null string, the nested record by name.
        {"cgroupB", "echoNestedStruct",
         "<ns1:echoNestedStruct" + kEncoded + "><inputStruct xsi:type=\"ns2:SOAPStructStruct\">" +
             EncodedStruct("varStruct", "inner", "-7", "0.125") + Typed("varInt", "xsd:int", "1") +
             "<varString xsi:nil=\"true\"/>" + Typed("varFloat", "xsd:float", "2.5") + "</inputStruct></ns1:echoNestedStruct>",
         "<ns1:echoNestedStructResponse><return xsi:type=\"ns2:SOAPStructStruct\"><varString xsi:nil=\"true\"/>" +
             Typed("varInt", "xsd:int", "1") + Typed("varFloat", "xsd:float", "2.5") +
             EncodedStruct("varStruct", "inner", "-7", "0.125") + "</return></ns1:echoNestedStructResponse>"},
        // A multi-reference record and a named array type.
        {"cgroupB", "echoNestedArray",
         "<ns1:echoNestedArray" + kEncoded + "><inputStruct href=\"#r1\"/></ns1:echoNestedArray>" +
             EncodedStruct("multiRef", "s", "5", "1.5", "ns2:SOAPArrayStruct",
                           "<varArray xsi:type=\"ns2:ArrayOfstring\" SOAP-ENC:arrayType=\"xsd:string[2]\"><item>red</item>" +
                               Typed("item", "xsd:string", "&lt;blue&gt;") + "</varArray>")
                 .insert(9, " id=\"r1\""),
         "<ns1:echoNestedArrayResponse>" + EncodedStruct("return", "s", "5", "1.5", "ns2:SOAPArrayStruct", array) +
             "</ns1:echoNestedArrayResponse>"},
        {"cgroupB", "echoNestedArray",
         "<ns1:echoNestedArray" + kEncoded + ">" + EncodedStruct("inputStruct", "s", "5", "1.5", "ns2:SOAPArrayStruct", emptyArray) +
             "</ns1:echoNestedArray>",
         "<ns1:echoNestedArrayResponse>" + EncodedStruct("return", "s", "5", "1.5", "ns2:SOAPArrayStruct", emptyArray) +
             "</ns1:echoNestedArrayResponse>"},
    };
    for (const EchoCase& c : cases) {
        SCOPED_TRACE(std::string(c.service) + " " + c.operation + ": " + c.requestBody);
        const EchoOutcome outcome = Post(c.service, c.operation, Envelope(c.requestBody));
        EXPECT_EQ(outcome.httpStatus, 200) << outcome.envelope;
        EXPECT_EQ(outcome.verdict, "echoed");
        EXPECT_EQ(outcome.operation, c.operation);
        const bool encoded = std::string(c.service) == "cgroupB";
        EXPECT_TRUE(velt::test::XmlEquivalent(encoded ? EncodedEnvelope(c.expectedBody) : Envelope(c.expectedBody),
                                              outcome.envelope));
    }
}

struct RejectCase {
    const char* what;
    const char* service;
    std::string soapAction;
    std::string request;
    const char* faultFragment;
    const char* contentType = "text/xml; charset=utf-8";
};

TEST_F(EchoEndpointTest, RequestsOutsideTheDescriptionGetAFault) {
    const std::string simpleTypes = Typed("inputFloat", "xsd:float", "1") + Typed("inputInteger", "xsd:int", "2") +
                                    Typed("inputString", "xsd:string", "3");
    const std::string nested = EncodedStruct("varStruct", "b", "2", "1");
    const auto encodedNested = [&](const std::string& inner) {
        return Envelope("<ns1:echoNestedStruct" + kEncoded + ">" +
                        EncodedStruct("inputStruct", "a", "1", "1", "ns2:SOAPStructStruct", inner) + "</ns1:echoNestedStruct>");
    };
    const auto encodedArray = [&](const std::string& array) {
        return Envelope("<ns1:echoNestedArray" + kEncoded + ">" +
                        EncodedStruct("inputStruct", "a", "1", "1", "ns2:SOAPArrayStruct", array) + "</ns1:echoNestedArray>");
    };
    const RejectCase cases[] = {
        {"not XML", "baseDL", "\"baseDL#echoVoid\"", "hello", "not well-formed XML"},
        {"truncated", "baseDL", "\"baseDL#echoVoid\"", Envelope("<ns1:echoVoid>"), "not well-formed XML"},
        {"DOCTYPE", "baseDL", "\"baseDL#echoVoid\"",
         "<!DOCTYPE e [<!ENTITY x \"xx\">]>" + Envelope("<ns1:echoString><inputString>&x;</inputString></ns1:echoString>"),
         "DOCTYPE"},
        {"external entity", "baseDL", "\"baseDL#echoString\"",
         "<!DOCTYPE e SYSTEM \"file:///etc/passwd\">" + Envelope("<ns1:echoVoid/>"), "DOCTYPE"},
        {"undeclared entity", "baseDL", "\"baseDL#echoString\"",
         Envelope("<ns1:echoString><inputString>&x;</inputString></ns1:echoString>"), "not well-formed"},
        {"not an envelope", "baseDL", "\"baseDL#echoVoid\"", "<ns1:echoVoid xmlns:ns1=\"http://soapinterop.org/\"/>",
         "not a SOAP 1.1 envelope"},
        {"SOAP 1.2", "baseDL", "\"baseDL#echoVoid\"",
         "<e:Envelope xmlns:e=\"http://www.w3.org/2003/05/soap-envelope\"><e:Body/></e:Envelope>", "SOAP 1.1"},
        {"empty Body", "baseDL", "\"baseDL#echoVoid\"", Envelope(""), "no operation element"},
        {"header to understand", "baseDL", "\"baseDL#echoVoid\"",
         EnvelopeWithHeader("<SOAP-ENV:Header><h SOAP-ENV:mustUnderstand=\"1\"/></SOAP-ENV:Header>", "<ns1:echoVoid/>"),
         "not understood"},
        {"wrong content type", "baseDL", "\"baseDL#echoVoid\"", Envelope("<ns1:echoVoid/>"), "Content-Type",
         "application/soap+xml"},
        {"no SOAPAction", "baseDL", "", Envelope("<ns1:echoVoid/>"), "SOAPAction"},
        {"bad SOAPAction", "baseDL", "\"baseDL#echoString\"", Envelope("<ns1:echoVoid/>"), "does not match"},
        {"other service's SOAPAction", "groupBDL", "\"cgroupB#echoNestedStruct\"",
         Envelope("<ns1:echoNestedStruct><inputStruct>" + kLiteralStruct + "<varStruct>" + kLiteralStruct +
                  "</varStruct></inputStruct></ns1:echoNestedStruct>"),
         "does not match"},
        {"unknown operation", "baseDL", "\"baseDL#echoNothing\"", Envelope("<ns1:echoNothing/>"), "no operation"},
        {"operation of another service", "baseDL", "\"baseDL#echoNestedStruct\"", Envelope("<ns1:echoNestedStruct/>"),
         "no operation"},
        {"response as request", "baseDL", "\"baseDL#echoVoidResponse\"", Envelope("<ns1:echoVoidResponse/>"), "no operation"},
        {"operation unqualified", "baseDL", "\"baseDL#echoVoid\"", Envelope("<echoVoid/>"), "no operation"},
        {"wrong element", "baseDL", "\"baseDL#echoInteger\"",
         Envelope("<ns1:echoInteger><inputString>1</inputString></ns1:echoInteger>"), "schema"},
        {"wrong type", "baseDL", "\"baseDL#echoInteger\"",
         Envelope("<ns1:echoInteger><inputInteger>five</inputInteger></ns1:echoInteger>"), "xs:int"},
        {"int out of range", "baseDL", "\"baseDL#echoInteger\"",
         Envelope("<ns1:echoInteger><inputInteger>2147483648</inputInteger></ns1:echoInteger>"), "schema"},
        {"qualified parameter", "baseDL", "\"baseDL#echoInteger\"",
         Envelope("<ns1:echoInteger><ns1:inputInteger>1</ns1:inputInteger></ns1:echoInteger>"), "schema"},
        {"missing member", "baseDL", "\"baseDL#echoStruct\"",
         Envelope("<ns1:echoStruct><structInput><varString>a</varString><varInt>1</varInt></structInput></ns1:echoStruct>"),
         "schema"},
        {"members out of order", "baseDL", "\"baseDL#echoStruct\"",
         Envelope("<ns1:echoStruct><structInput><varInt>1</varInt><varString>a</varString><varFloat>1</varFloat></structInput></ns1:echoStruct>"),
         "schema"},
        {"second Body element in literal", "baseDL", "\"baseDL#echoVoid\"", Envelope("<ns1:echoVoid/><ns1:echoVoid/>"),
         "exactly one element"},
        {"encodingStyle in literal", "baseDL", "\"baseDL#echoVoid\"", Envelope("<ns1:echoVoid" + kEncoded + "/>"),
         "encodingStyle"},
        {"nested record without its name", "groupBDL", "\"groupBDL#echoNestedStruct\"",
         Envelope("<ns1:echoNestedStruct><inputStruct>" + kLiteralStruct + "<SOAPStruct>" + kLiteralStruct +
                  "</SOAPStruct></inputStruct></ns1:echoNestedStruct>"),
         "schema"},
        {"no encodingStyle", "cgroupB", "\"cgroupB#echoSimpleTypesAsStruct\"",
         Envelope("<ns1:echoSimpleTypesAsStruct>" + simpleTypes + "</ns1:echoSimpleTypesAsStruct>"), "encodingStyle"},
        {"parameters out of order", "cgroupB", "\"cgroupB#echoSimpleTypesAsStruct\"",
         Envelope("<ns1:echoSimpleTypesAsStruct" + kEncoded + ">" + Typed("inputInteger", "xsd:int", "2") +
                  Typed("inputFloat", "xsd:float", "1") + Typed("inputString", "xsd:string", "3") +
                  "</ns1:echoSimpleTypesAsStruct>"),
         "must be inputFloat"},
        {"missing parameter", "cgroupB", "\"cgroupB#echoSimpleTypesAsStruct\"",
         Envelope("<ns1:echoSimpleTypesAsStruct" + kEncoded + ">" + Typed("inputFloat", "xsd:float", "1") +
                  "</ns1:echoSimpleTypesAsStruct>"),
         "takes 3"},
        {"no xsi:type", "cgroupB", "\"cgroupB#echoSimpleTypesAsStruct\"",
         Envelope("<ns1:echoSimpleTypesAsStruct" + kEncoded + "><inputFloat>1</inputFloat>" +
                  Typed("inputInteger", "xsd:int", "2") + Typed("inputString", "xsd:string", "3") +
                  "</ns1:echoSimpleTypesAsStruct>"),
         "no xsi:type"},
        {"wrong xsi:type", "cgroupB", "\"cgroupB#echoSimpleTypesAsStruct\"",
         Envelope("<ns1:echoSimpleTypesAsStruct" + kEncoded + ">" + Typed("inputFloat", "xsd:double", "1") +
                  Typed("inputInteger", "xsd:int", "2") + Typed("inputString", "xsd:string", "3") +
                  "</ns1:echoSimpleTypesAsStruct>"),
         "expected {http://www.w3.org/2001/XMLSchema}float"},
        {"bad int", "cgroupB", "\"cgroupB#echoSimpleTypesAsStruct\"",
         Envelope("<ns1:echoSimpleTypesAsStruct" + kEncoded + ">" + Typed("inputFloat", "xsd:float", "1") +
                  Typed("inputInteger", "xsd:int", "99999999999") + Typed("inputString", "xsd:string", "3") +
                  "</ns1:echoSimpleTypesAsStruct>"),
         "not an xsd:int"},
        {"bad float", "cgroupB", "\"cgroupB#echoSimpleTypesAsStruct\"",
         Envelope("<ns1:echoSimpleTypesAsStruct" + kEncoded + ">" + Typed("inputFloat", "xsd:float", "1.2.3") +
                  Typed("inputInteger", "xsd:int", "2") + Typed("inputString", "xsd:string", "3") +
                  "</ns1:echoSimpleTypesAsStruct>"),
         "not an xsd:float"},
        {"record of the wrong type", "cgroupB", "\"cgroupB#echoNestedStruct\"",
         Envelope("<ns1:echoNestedStruct" + kEncoded + ">" + EncodedStruct("inputStruct", "a", "1", "1") +
                  "</ns1:echoNestedStruct>"),
         "expected {http://soapinterop.org/xsd}SOAPStructStruct"},
        {"nested record under its type name", "cgroupB", "\"cgroupB#echoNestedStruct\"",
         encodedNested(EncodedStruct("SOAPStruct", "b", "2", "1")), "no member named SOAPStruct"},
        {"nested record missing", "cgroupB", "\"cgroupB#echoNestedStruct\"", encodedNested(""), "lacks the member varStruct"},
        {"member twice", "cgroupB", "\"cgroupB#echoNestedStruct\"", encodedNested(nested + nested), "twice"},
        {"null record", "cgroupB", "\"cgroupB#echoNestedStruct\"", encodedNested("<varStruct xsi:nil=\"true\"/>"),
         "must not be null"},
        {"array without arrayType", "cgroupB", "\"cgroupB#echoNestedArray\"",
         encodedArray("<varArray xsi:type=\"SOAP-ENC:Array\"><item>a</item></varArray>"), "arrayType"},
        {"array of ints", "cgroupB", "\"cgroupB#echoNestedArray\"",
         encodedArray("<varArray xsi:type=\"SOAP-ENC:Array\" SOAP-ENC:arrayType=\"xsd:int[1]\"><item>1</item></varArray>"),
         "expected xsd:string"},
        {"array size beyond its items", "cgroupB", "\"cgroupB#echoNestedArray\"",
         encodedArray("<varArray xsi:type=\"SOAP-ENC:Array\" SOAP-ENC:arrayType=\"xsd:string[1000000]\"><item>a</item></varArray>"),
         "holds 1 items"},
        {"array as a string", "cgroupB", "\"cgroupB#echoNestedArray\"", encodedArray(Typed("varArray", "xsd:string", "a")),
         "SOAP array"},
        {"dangling reference", "cgroupB", "\"cgroupB#echoNestedArray\"",
         Envelope("<ns1:echoNestedArray" + kEncoded + "><inputStruct href=\"#nowhere\"/></ns1:echoNestedArray>"),
         "missing id"},
        {"reference outside the message", "cgroupB", "\"cgroupB#echoNestedArray\"",
         Envelope("<ns1:echoNestedArray" + kEncoded + "><inputStruct href=\"http://127.0.0.1/x\"/></ns1:echoNestedArray>"),
         "not in this message"},
        {"stray Body element", "cgroupB", "\"cgroupB#echoSimpleTypesAsStruct\"",
         Envelope("<ns1:echoSimpleTypesAsStruct" + kEncoded + ">" + simpleTypes + "</ns1:echoSimpleTypesAsStruct><other/>"),
         "neither the operation"},
        {"undeclared prefix in xsi:type", "cgroupB", "\"cgroupB#echoSimpleTypesAsStruct\"",
         Envelope("<ns1:echoSimpleTypesAsStruct" + kEncoded + ">" + Typed("inputFloat", "q:float", "1") +
                  Typed("inputInteger", "xsd:int", "2") + Typed("inputString", "xsd:string", "3") +
                  "</ns1:echoSimpleTypesAsStruct>"),
         "undeclared prefix"},
    };
    for (const RejectCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::optional<std::string> soapAction;
        if (!c.soapAction.empty()) soapAction = c.soapAction;
        const EchoOutcome outcome = AnswerSoapRequest(*services().at(c.service), c.contentType, soapAction, c.request);
        EXPECT_EQ(outcome.httpStatus, 500);
        EXPECT_NE(outcome.envelope.find("<SOAP-ENV:Fault>"), std::string::npos) << outcome.envelope;
        EXPECT_EQ(outcome.envelope.find("ns1:"), std::string::npos) << outcome.envelope;
        EXPECT_NE(outcome.verdict.find(c.faultFragment), std::string::npos) << outcome.verdict;
    }
}

TEST_F(EchoEndpointTest, FaultTextIsEscaped) {
    const EchoOutcome outcome = AnswerSoapRequest(*services().at("baseDL"), "text/<xml>&", "\"baseDL#echoVoid\"",
                                                  Envelope("<ns1:echoVoid/>"));
    EXPECT_TRUE(velt::test::XmlEquivalent(
        Envelope("<SOAP-ENV:Fault><faultcode>SOAP-ENV:Client</faultcode><faultstring>Content-Type must be text/xml, not "
                 "\"text/&lt;xml&gt;&amp;\"</faultstring></SOAP-ENV:Fault>"),
        outcome.envelope));
}

}  // namespace
}  // namespace velt::server
