// The request handling of the reference server, without HTTP: valid requests get the echo a
// correct server sends, anything the service descriptions do not allow gets a Fault.

#include "EchoEndpoint.h"
#include "EchoServices.h"
#include "Envelopes.h"
#include "SchemaValidator.h"
#include "XmlEquivalent.h"

#include <gtest/gtest.h>
#include <libxml/parser.h>

#include <map>

namespace velt::server {
namespace {

// The leading space lets the text be pasted straight after an element name or after another
// attribute. The prefix SOAP-ENV is not declared here, so it works only inside an envelope that
// declares it. Requests carry it on the operation element, expected answers on the Envelope (see
// EncodedEnvelope).
const std::string kEncoded = " SOAP-ENV:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\"";

// Given to the Envelope as an extra attribute, so request bodies and expected bodies can both
// write ns1: names. The declaration itself reads xmlns:ns1= and so does not contain the text
// "ns1:" that ExpectFault searches for.
const std::string kOperationsDeclaration = " xmlns:ns1=\"http://soapinterop.org/\"";

// Bodies name the operations namespace ns1 without declaring it.
std::string Envelope(const std::string& body) {
    // The test:: qualifier is needed: an unqualified call would find this one-parameter function,
    // which hides the helper of the same name in the test namespace.
    return test::Envelope(body, test::WithEnvelopeAttributes(kOperationsDeclaration));
}

// Used for expected answers only: the encoded service's reply is compared with encodingStyle on
// the Envelope, while the requests in this file put it on the operation element. Swapping the two
// helpers would change what is compared, not how a request is built.
std::string EncodedEnvelope(const std::string& body) {
    return test::Envelope(body, test::WithEnvelopeAttributes(kOperationsDeclaration + kEncoded));
}

// The header is the complete SOAP-ENV:Header element, tags included, not just its content. The
// parts start from the same attributes as Envelope uses, so ns1 stays declared for the body.
std::string EnvelopeWithHeader(const std::string& header, const std::string& body) {
    test::EnvelopeParts parts = test::WithEnvelopeAttributes(kOperationsDeclaration);
    parts.header = header;
    return test::Envelope(body, parts);
}

// The value goes in as it stands, without escaping, so a caller must pass XML text: "&lt;blue&gt;"
// for <blue>. Typed("varInt", "xsd:int", "5") gives <varInt xsi:type="xsd:int">5</varInt>. The
// prefixes of the type are written as text too, which lets a case use an undeclared one on
// purpose.
std::string Typed(const std::string& name, const std::string& type, const std::string& value) {
    return "<" + name + " xsi:type=\"" + type + "\">" + value + "</" + name + ">";
}

// The extra text lands after the three simple members, which is how the larger records are made: a
// varStruct for SOAPStructStruct, a varArray for SOAPArrayStruct. The result begins with "<" and
// the name with nothing before it; the multi-reference case relies on that when it inserts an id
// attribute at a fixed offset.
std::string EncodedStruct(const std::string& name, const std::string& s, const std::string& i, const std::string& f,
                          const std::string& type = "ns2:SOAPStruct", const std::string& extra = "") {
    return "<" + name + " xsi:type=\"" + type + "\">" + Typed("varString", "xsd:string", s) +
           Typed("varInt", "xsd:int", i) + Typed("varFloat", "xsd:float", f) + extra + "</" + name + ">";
}

// Serves as request and as expected answer, so its numbers must already be in the form the server
// writes: 12345.7340 would come back as 12345.734. The &amp; makes the string pass through
// unescaping on the way in and escaping on the way out.
const std::string kLiteralStruct =
    "<varString>a &amp; b</varString><varInt>5000</varInt><varFloat>12345.734</varFloat>";

// SetUpTestSuite builds services for the entries of this list and the tests loop over it. A rule
// set missing here would have no services, and looking one up would throw.
constexpr RequestRules kBothRules[] = {RequestRules::Soap11, RequestRules::Strict};

// Used only in trace messages, to tell which pass of a loop over the rule sets failed. Any value
// other than Strict reads as SOAP 1.1, the same split that services() makes.
const char* RulesName(RequestRules rules) { return rules == RequestRules::Strict ? "strict" : "SOAP 1.1"; }

// The services are made once for the whole suite and shared by its tests, which reach them through
// const references. A test therefore sees what earlier requests left behind in a service or in the
// thread, and RequestsRefusedBeforeTheirVerdictLeaveTheNextJudgedAlone tests exactly that.
class EchoEndpointTest : public ::testing::Test {
protected:
    // GoogleTest runs this once, before the first test of the suite. It has to fill both maps,
    // because Service only looks entries up and never creates one.
    static void SetUpTestSuite() {
        // Comes before the services are made, so that whatever XML their construction loads is
        // already under the restriction. The restriction is not set again for the single tests.
        RestrictXmlLoadingToEmbeddedSchemas();
        for (RequestRules rules : kBothRules) {
            // The key is read from the service while the pointer still owns it: std::move only
            // casts, and the pointer is emptied later, inside the assignment. Two services of one
            // name would leave only the later one in the map.
            for (auto& service : MakeEchoServices(rules)) services(rules)[service->Name()] = std::move(service);
        }
    }
    // Each rule set has its own map, since both sets hold services of the same names. The maps are
    // function-local statics returned by reference, so what SetUpTestSuite stores is what Service
    // finds, and the services live until the program ends.
    static std::map<std::string, std::unique_ptr<EchoService>>& services(RequestRules rules) {
        static std::map<std::string, std::unique_ptr<EchoService>> soap11, strict;
        return rules == RequestRules::Strict ? strict : soap11;
    }
    // Uses at() and not [], so a misspelt service name throws std::out_of_range. With [] it would
    // quietly insert a null pointer and then dereference it.
    static const EchoService& Service(const std::string& name, RequestRules rules) { return *services(rules).at(name); }
    // The body is the whole envelope, already wrapped by the caller. Post supplies the matching
    // headers, so only the envelope can be at fault; tests about the headers call
    // AnswerSoapRequest themselves. Strict is the default, so a test that names no rules holds the
    // request to the narrower set.
    static EchoOutcome Post(const std::string& service, const std::string& operation, const std::string& body,
                            RequestRules rules = RequestRules::Strict) {
        // The double quotes are part of the SOAPAction value: baseDL and echoVoid give
        // "baseDL#echoVoid" with its quotes, the form the strict rules expect.
        return AnswerSoapRequest(Service(service, rules), "text/xml; charset=utf-8",
                                 "\"" + service + "#" + operation + "\"", body);
    }
};

// One request with the answer it must get under both rule sets. A form that only one of them
// accepts belongs in ToolkitCase.
struct EchoCase {
    const char* service;
    const char* operation;
    // Both bodies are the content of SOAP-ENV:Body alone; the test wraps them. A request may hold
    // more than the operation element, as the multi-reference case does with its multiRef beside
    // it.
    std::string requestBody;
    // Compared as XML, not byte by byte. The exact characters of an echoed value are checked in
    // EchoesComeBackInCanonicalForm.
    std::string expectedBody;
};

TEST_F(EchoEndpointTest, ValidRequestsGetTheirEcho) {
    // The form the answer must have, whatever form the request used: the multi-reference case
    // sends the array as ns2:ArrayOfstring and still gets SOAP-ENC:Array back. The count in
    // arrayType must agree with the two items.
    const std::string array = "<varArray xsi:type=\"SOAP-ENC:Array\" SOAP-ENC:arrayType=\"xsd:string[2]\">" +
                              Typed("item", "xsd:string", "red") + Typed("item", "xsd:string", "&lt;blue&gt;") +
                              "</varArray>";
    // Sent and expected alike: an array of no items has to come back as an array with size 0,
    // neither left out nor turned into a null.
    const std::string emptyArray = "<varArray xsi:type=\"SOAP-ENC:Array\" SOAP-ENC:arrayType=\"xsd:string[0]\"/>";
    // In the multi-reference case insert(9, ...) acts on the result of EncodedStruct alone, not on
    // the whole concatenation. "<multiRef" is 9 characters long, so the id goes right after the
    // element name, giving <multiRef id="r1" xsi:type=...>. Renaming the element means changing
    // the 9, or the request is no longer well-formed.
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
        // A value read in pieces: comments and processing instructions are no part of it.
        {"baseDL", "echoInteger",
         "<ns1:echoInteger><inputInteger> 4<!-- c -->2<?p x?> </inputInteger></ns1:echoInteger>",
         "<ns1:echoIntegerResponse><echoIntegerReturn>42</echoIntegerReturn></ns1:echoIntegerResponse>"},
        {"baseDL", "echoString", "<ns1:echoString><inputString>a<!-- c -->&amp;<?p?>b</inputString></ns1:echoString>",
         "<ns1:echoStringResponse><echoStringReturn>a&amp;b</echoStringReturn></ns1:echoStringResponse>"},
        {"groupBDL", "echoStructAsSimpleTypes",
         "<ns1:echoStructAsSimpleTypes><inputStruct>" + kLiteralStruct + "</inputStruct></ns1:echoStructAsSimpleTypes>",
         "<ns1:echoStructAsSimpleTypesResponse><String>a &amp; b</String><Int>5000</Int><Float>12345.734</Float></ns1:echoStructAsSimpleTypesResponse>"},
        {"groupBDL", "echoSimpleTypesAsStruct",
         "<ns1:echoSimpleTypesAsStruct><inputFloat>1.4214</inputFloat><inputInteger>56</inputInteger><inputString>s</inputString></ns1:echoSimpleTypesAsStruct>",
         "<ns1:echoSimpleTypesAsStructResponse><echoSimpleTypesAsStructReturn><varString>s</varString><varInt>56</varInt><varFloat>1.4214</varFloat></echoSimpleTypesAsStructReturn></ns1:echoSimpleTypesAsStructResponse>"},
        {"groupBDL", "echoNestedArray",
         "<ns1:echoNestedArray><inputArrayStruct>" + kLiteralStruct +
             "<varArray>x</varArray><varArray>y</varArray></inputArrayStruct></ns1:echoNestedArray>",
         "<ns1:echoNestedArrayResponse><outputArrayStruct>" + kLiteralStruct +
             "<varArray>x</varArray><varArray>y</varArray></outputArrayStruct></ns1:echoNestedArrayResponse>"},
        {"cgroupB", "echoStructAsSimpleTypes",
         "<ns1:echoStructAsSimpleTypes" + kEncoded + ">" + EncodedStruct("inputStruct", "s", "5", "1.5") +
             "</ns1:echoStructAsSimpleTypes>",
         "<ns1:echoStructAsSimpleTypesResponse>" + Typed("outputString", "xsd:string", "s") +
             Typed("outputInteger", "xsd:int", "5") + Typed("outputFloat", "xsd:float", "1.5") +
             "</ns1:echoStructAsSimpleTypesResponse>"},
        {"cgroupB", "echoSimpleTypesAsStruct",
         "<ns1:echoSimpleTypesAsStruct" + kEncoded + ">" + Typed("inputFloat", "xsd:float", "1.4214") +
             Typed("inputInteger", "xsd:int", " 56 ") + Typed("inputString", "xsd:string", " s ") +
             "</ns1:echoSimpleTypesAsStruct>",
         "<ns1:echoSimpleTypesAsStructResponse>" + EncodedStruct("return", " s ", "56", "1.4214") +
             "</ns1:echoSimpleTypesAsStructResponse>"},
        // Members in any order (the records are xsd:all), a null string, the nested record by name.
        {"cgroupB", "echoNestedStruct",
         "<ns1:echoNestedStruct" + kEncoded + "><inputStruct xsi:type=\"ns2:SOAPStructStruct\">" +
             EncodedStruct("varStruct", "inner", "-7", "0.125") + Typed("varInt", "xsd:int", "1") +
             "<varString xsi:nil=\"true\"/>" + Typed("varFloat", "xsd:float", "2.5") +
             "</inputStruct></ns1:echoNestedStruct>",
         "<ns1:echoNestedStructResponse><return xsi:type=\"ns2:SOAPStructStruct\"><varString xsi:nil=\"true\"/>" +
             Typed("varInt", "xsd:int", "1") + Typed("varFloat", "xsd:float", "2.5") +
             EncodedStruct("varStruct", "inner", "-7", "0.125") + "</return></ns1:echoNestedStructResponse>"},
        // A multi-reference record and a named array type.
        {"cgroupB", "echoNestedArray",
         "<ns1:echoNestedArray" + kEncoded + "><inputStruct href=\"#r1\"/></ns1:echoNestedArray>" +
             EncodedStruct("multiRef", "s", "5", "1.5", "ns2:SOAPArrayStruct",
                           "<varArray xsi:type=\"ns2:ArrayOfstring\" SOAP-ENC:arrayType=\"xsd:string[2]\">" +
                               Typed("item", "xsd:string", "red") + Typed("item", "xsd:string", "&lt;blue&gt;") +
                               "</varArray>")
                 .insert(9, " id=\"r1\""),
         "<ns1:echoNestedArrayResponse>" + EncodedStruct("return", "s", "5", "1.5", "ns2:SOAPArrayStruct", array) +
             "</ns1:echoNestedArrayResponse>"},
        {"cgroupB", "echoNestedArray",
         "<ns1:echoNestedArray" + kEncoded + ">" +
             EncodedStruct("inputStruct", "s", "5", "1.5", "ns2:SOAPArrayStruct", emptyArray) +
             "</ns1:echoNestedArray>",
         "<ns1:echoNestedArrayResponse>" + EncodedStruct("return", "s", "5", "1.5", "ns2:SOAPArrayStruct", emptyArray) +
             "</ns1:echoNestedArrayResponse>"},
    };
    for (RequestRules rules : kBothRules) {
        for (const EchoCase& c : cases) {
            // The trace carries the whole request body, because several cases share one service
            // and operation and could not be told apart by those names.
            SCOPED_TRACE(std::string(RulesName(rules)) + ", " + c.service + " " + c.operation + ": " + c.requestBody);
            // The request is wrapped in the plain envelope even for cgroupB, whose cases carry
            // encodingStyle on their operation element. The checks that follow do not stop the
            // loop, so one run reports every failing case.
            const EchoOutcome outcome = Post(c.service, c.operation, Envelope(c.requestBody), rules);
            EXPECT_EQ(outcome.httpStatus, 200) << outcome.envelope;
            EXPECT_EQ(outcome.verdict, "echoed");
            EXPECT_EQ(outcome.operation, c.operation);
            // cgroupB is the one service here that answers in SOAP encoding, so its expected body
            // is wrapped with encodingStyle on the Envelope. The literal services must answer
            // without it.
            const bool encoded = std::string(c.service) == "cgroupB";
            EXPECT_TRUE(velt::test::XmlEquivalent(encoded ? EncodedEnvelope(c.expectedBody) : Envelope(c.expectedBody),
                                                  outcome.envelope));
        }
    }
}

// The fragment is looked for in the verdict and not in the envelope, where markup characters come
// out escaped. The search for "ns1:" makes sure that no part of an echo is sent along with the
// Fault; it also means that a Fault whose text quotes an ns1: name would fail here. All four
// checks are non-fatal, so a caller's loop goes on to its next case.
void ExpectFault(const EchoOutcome& outcome, const std::string& fragment) {
    EXPECT_EQ(outcome.httpStatus, 500);
    EXPECT_NE(outcome.envelope.find("<SOAP-ENV:Fault>"), std::string::npos) << outcome.envelope;
    EXPECT_EQ(outcome.envelope.find("ns1:"), std::string::npos) << outcome.envelope;
    EXPECT_NE(outcome.verdict.find(fragment), std::string::npos) << outcome.verdict;
}

// A complete HTTP-level request without HTTP: unlike EchoCase it holds the headers and the whole
// envelope, since either may be what is wrong.
struct RejectCase {
    const char* what;
    const char* service;
    // The value as the header carries it, quotes included. Being optional, it can tell an absent
    // header from an empty one.
    std::optional<std::string> soapAction;
    std::string request;
    // Only a piece of the verdict, chosen to show that the request was refused for the intended
    // reason and not for some other one.
    const char* faultFragment;
    // Stands last and has a default, so a case may leave it out; only the Content-Type case in the
    // table below writes it. A new field placed after it would force cases to spell the content
    // type out.
    const char* contentType = "text/xml; charset=utf-8";
};

TEST_F(EchoEndpointTest, RequestsOutsideTheDescriptionGetAFault) {
    // A full, correct parameter list, so that in the stray Body element case the extra element is
    // the only thing wrong.
    const std::string simpleTypes = Typed("inputFloat", "xsd:float", "1") + Typed("inputInteger", "xsd:int", "2") +
                                    Typed("inputString", "xsd:string", "3");
    // A correct varStruct. One copy would complete the outer record; the "member twice" case
    // passes two.
    const std::string nested = EncodedStruct("varStruct", "b", "2", "1");
    // The outer record and its simple members are correct, so a Fault can come only from what is
    // passed as the inner part. Passing an empty string gives the case of the missing member.
    const auto encodedNested = [&](const std::string& inner) {
        return Envelope("<ns1:echoNestedStruct" + kEncoded + ">" +
                        EncodedStruct("inputStruct", "a", "1", "1", "ns2:SOAPStructStruct", inner) +
                        "</ns1:echoNestedStruct>");
    };
    // Works like encodedNested for the record that holds an array: everything around the varArray
    // is correct.
    const auto encodedArray = [&](const std::string& array) {
        return Envelope("<ns1:echoNestedArray" + kEncoded + ">" +
                        EncodedStruct("inputStruct", "a", "1", "1", "ns2:SOAPArrayStruct", array) +
                        "</ns1:echoNestedArray>");
    };
    // Some cases are wrong in two ways to pin which check speaks first. Both DOCTYPE cases name
    // another operation in SOAPAction than the body holds, yet must be refused for the DOCTYPE.
    // Other values sit just past a limit: 2147483648 is the largest int plus one, "SGVsbG8" has 7
    // characters where base64 needs a multiple of 4, and "0aF" is one and a half bytes. The array
    // claiming 1000000 items must be told the count found, 1.
    const RejectCase cases[] = {
        {"not XML", "baseDL", "\"baseDL#echoVoid\"", "hello", "not well-formed XML"},
        {"truncated", "baseDL", "\"baseDL#echoVoid\"", Envelope("<ns1:echoVoid>"), "not well-formed XML"},
        {"DOCTYPE", "baseDL", "\"baseDL#echoVoid\"",
         "<!DOCTYPE e [<!ENTITY x \"xx\">]>" +
             Envelope("<ns1:echoString><inputString>&x;</inputString></ns1:echoString>"),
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
        {"bad SOAPAction", "baseDL", "\"baseDL#echoString\"", Envelope("<ns1:echoVoid/>"), "does not match"},
        {"other service's SOAPAction", "groupBDL", "\"cgroupB#echoNestedStruct\"",
         Envelope("<ns1:echoNestedStruct><inputStruct>" + kLiteralStruct + "<varStruct>" + kLiteralStruct +
                  "</varStruct></inputStruct></ns1:echoNestedStruct>"),
         "does not match"},
        {"unknown operation", "baseDL", "\"baseDL#echoNothing\"", Envelope("<ns1:echoNothing/>"), "no operation"},
        {"operation of another service", "baseDL", "\"baseDL#echoNestedStruct\"", Envelope("<ns1:echoNestedStruct/>"),
         "no operation"},
        {"response as request", "baseDL", "\"baseDL#echoVoidResponse\"", Envelope("<ns1:echoVoidResponse/>"),
         "no operation"},
        {"operation unqualified", "baseDL", "\"baseDL#echoVoid\"", Envelope("<echoVoid/>"), "no operation"},
        {"wrong element", "baseDL", "\"baseDL#echoInteger\"",
         Envelope("<ns1:echoInteger><inputString>1</inputString></ns1:echoInteger>"), "schema"},
        {"wrong type", "baseDL", "\"baseDL#echoInteger\"",
         Envelope("<ns1:echoInteger><inputInteger>five</inputInteger></ns1:echoInteger>"), "xs:int"},
        // The operation is judged as it is read, but what is not well-formed is told first.
        {"wrong type, then not well-formed", "baseDL", "\"baseDL#echoInteger\"",
         Envelope("<ns1:echoInteger><inputInteger>five</inputInteger></ns1:echoInteger>") + "<x>",
         "not well-formed XML"},
        {"wrong type in a truncated request", "baseDL", "\"baseDL#echoInteger\"",
         Envelope("<ns1:echoInteger><inputInteger>five</inputInteger>"), "not well-formed XML"},
        {"a second operation element", "baseDL", "\"baseDL#echoInteger\"",
         Envelope("<ns1:echoInteger><inputInteger>1</inputInteger></ns1:echoInteger><ns1:echoVoid/>"),
         "exactly one element"},
        {"text beside a record's members", "baseDL", "\"baseDL#echoStruct\"",
         Envelope("<ns1:echoStruct><structInput>x" + kLiteralStruct + "</structInput></ns1:echoStruct>"), "schema"},
        // The Fault names the item that is wrong, not one that is only padded.
        {"a bad int after a padded one", "baseDL", "\"baseDL#echoIntegerArray\"",
         Envelope("<ns1:echoIntegerArray><inputIntegerArray> 1 </inputIntegerArray>"
                  "<inputIntegerArray>x</inputIntegerArray></ns1:echoIntegerArray>"),
         "'x' is not a valid value"},
        {"int out of range", "baseDL", "\"baseDL#echoInteger\"",
         Envelope("<ns1:echoInteger><inputInteger>2147483648</inputInteger></ns1:echoInteger>"), "schema"},
        {"qualified parameter", "baseDL", "\"baseDL#echoInteger\"",
         Envelope("<ns1:echoInteger><ns1:inputInteger>1</ns1:inputInteger></ns1:echoInteger>"), "schema"},
        {"missing member", "baseDL", "\"baseDL#echoStruct\"",
         Envelope(
             "<ns1:echoStruct><structInput><varString>a</varString><varInt>1</varInt></structInput></ns1:echoStruct>"),
         "schema"},
        {"members out of order", "baseDL", "\"baseDL#echoStruct\"",
         Envelope(
             "<ns1:echoStruct><structInput><varInt>1</varInt><varString>a</varString><varFloat>1</varFloat></structInput></ns1:echoStruct>"),
         "schema"},
        // A binary value's lexical form is judged by its canonical form; the rest by the schema.
        {"bad base64", "baseDL", "\"baseDL#echoBase64\"",
         Envelope("<ns1:echoBase64><inputBase64>SGVs*bG8=</inputBase64></ns1:echoBase64>"),
         "inputBase64: \"SGVs*bG8=\" is not an xsd:base64Binary"},
        {"base64 cut short", "baseDL", "\"baseDL#echoBase64\"",
         Envelope("<ns1:echoBase64><inputBase64> SGVsbG8 </inputBase64></ns1:echoBase64>"),
         "is not an xsd:base64Binary"},
        {"bad hex", "baseDL", "\"baseDL#echoHexBinary\"",
         Envelope("<ns1:echoHexBinary><inputHexBinary>0aF</inputHexBinary></ns1:echoHexBinary>"),
         "inputHexBinary: \"0aF\" is not an xsd:hexBinary"},
        {"base64 as another type", "baseDL", "\"baseDL#echoBase64\"",
         Envelope("<ns1:echoBase64><inputBase64 xsi:type=\"xsd:string\">QQ==</inputBase64></ns1:echoBase64>"),
         "schema"},
        {"nil base64 with a value", "baseDL", "\"baseDL#echoBase64\"",
         Envelope("<ns1:echoBase64><inputBase64 xsi:nil=\"true\">QQ==</inputBase64></ns1:echoBase64>"), "schema"},
        {"hex holding an element", "baseDL", "\"baseDL#echoHexBinary\"",
         Envelope("<ns1:echoHexBinary><inputHexBinary>00<a/></inputHexBinary></ns1:echoHexBinary>"), "schema"},
        {"second Body element in literal", "baseDL", "\"baseDL#echoVoid\"", Envelope("<ns1:echoVoid/><ns1:echoVoid/>"),
         "exactly one element"},
        {"encodingStyle in literal", "baseDL", "\"baseDL#echoVoid\"", Envelope("<ns1:echoVoid" + kEncoded + "/>"),
         "encodingStyle"},
        {"nested record without its name", "groupBDL", "\"groupBDL#echoNestedStruct\"",
         Envelope("<ns1:echoNestedStruct><inputStruct>" + kLiteralStruct + "<SOAPStruct>" + kLiteralStruct +
                  "</SOAPStruct></inputStruct></ns1:echoNestedStruct>"),
         "schema"},
        {"missing parameter", "cgroupB", "\"cgroupB#echoSimpleTypesAsStruct\"",
         Envelope("<ns1:echoSimpleTypesAsStruct" + kEncoded + ">" + Typed("inputFloat", "xsd:float", "1") +
                  "</ns1:echoSimpleTypesAsStruct>"),
         "inputInteger"},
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
        {"nested record missing", "cgroupB", "\"cgroupB#echoNestedStruct\"", encodedNested(""),
         "lacks the member varStruct"},
        {"member twice", "cgroupB", "\"cgroupB#echoNestedStruct\"", encodedNested(nested + nested), "twice"},
        {"null record", "cgroupB", "\"cgroupB#echoNestedStruct\"", encodedNested("<varStruct xsi:nil=\"true\"/>"),
         "must not be null"},
        {"array of ints", "cgroupB", "\"cgroupB#echoNestedArray\"",
         encodedArray(
             "<varArray xsi:type=\"SOAP-ENC:Array\" SOAP-ENC:arrayType=\"xsd:int[1]\"><item>1</item></varArray>"),
         "expected xsd:string"},
        {"array size beyond its items", "cgroupB", "\"cgroupB#echoNestedArray\"",
         encodedArray(
             "<varArray xsi:type=\"SOAP-ENC:Array\" SOAP-ENC:arrayType=\"xsd:string[1000000]\"><item>a</item></varArray>"),
         "holds 1 items"},
        {"array as a string", "cgroupB", "\"cgroupB#echoNestedArray\"",
         encodedArray(Typed("varArray", "xsd:string", "a")), "SOAP array"},
        {"dangling reference", "cgroupB", "\"cgroupB#echoNestedArray\"",
         Envelope("<ns1:echoNestedArray" + kEncoded + "><inputStruct href=\"#nowhere\"/></ns1:echoNestedArray>"),
         "missing id"},
        {"reference outside the message", "cgroupB", "\"cgroupB#echoNestedArray\"",
         Envelope("<ns1:echoNestedArray" + kEncoded +
                  "><inputStruct href=\"http://127.0.0.1/x\"/></ns1:echoNestedArray>"),
         "not in this message"},
        {"stray Body element", "cgroupB", "\"cgroupB#echoSimpleTypesAsStruct\"",
         Envelope("<ns1:echoSimpleTypesAsStruct" + kEncoded + ">" + simpleTypes +
                  "</ns1:echoSimpleTypesAsStruct><other/>"),
         "neither the operation"},
        {"undeclared prefix in xsi:type", "cgroupB", "\"cgroupB#echoSimpleTypesAsStruct\"",
         Envelope("<ns1:echoSimpleTypesAsStruct" + kEncoded + ">" + Typed("inputFloat", "q:float", "1") +
                  Typed("inputInteger", "xsd:int", "2") + Typed("inputString", "xsd:string", "3") +
                  "</ns1:echoSimpleTypesAsStruct>"),
         "undeclared prefix"},
    };
    for (RequestRules rules : kBothRules) {
        for (const RejectCase& c : cases) {
            SCOPED_TRACE(std::string(RulesName(rules)) + ": " + c.what);
            // Calls AnswerSoapRequest directly, because Post would replace the case's own content
            // type and SOAPAction with correct ones.
            ExpectFault(AnswerSoapRequest(Service(c.service, rules), c.contentType, c.soapAction, c.request),
                        c.faultFragment);
        }
    }
}

// Many names in one long namespace, each an error: the name of a namespace is bounded, and a
// Fault says the first error only, cut to a bounded length.
TEST_F(EchoEndpointTest, AttributeErrorsInALongNamespaceGetTheFirstErrorCut) {
    // Takes the length of the whole namespace name, of which "urn:" is 4 bytes: 1024 gives 1020
    // letters u. A length below 4 would wrap around in the unsigned subtraction.
    const auto request = [](std::size_t uriBytes) {
        std::string attributes;
        // Builds p:a0 to p:a63. The names differ because XML forbids a repeated attribute on one
        // element, and a repeat would make the request fail as not well-formed before any
        // attribute was judged.
        for (int i = 0; i < 64; ++i) attributes += " p:a" + std::to_string(i) + "=\"v\"";
        // The first item is valid and only has white space around it, so the first error lies in
        // the second item.
        std::string items = "<inputStringArray>  padded  </inputStringArray>";
        // 56 items with 64 attributes make 3584 errors. If each were reported with its namespace
        // name of 1024 bytes, the names alone would come to more than 3.6 million bytes, which is
        // what the size check on the verdict guards against.
        for (int i = 0; i < 56; ++i) items += "<inputStringArray" + attributes + ">x</inputStringArray>";
        return Envelope("<ns1:echoStringArray xmlns:p=\"urn:" + std::string(uriBytes - 4, 'u') + "\">" + items +
                        "</ns1:echoStringArray>");
    };
    for (RequestRules rules : kBothRules) {
        SCOPED_TRACE(RulesName(rules));
        ExpectFault(Post("baseDL", "echoStringArray", request(32000), rules),
                    "namespace name is longer than 1024 bytes");
        // Exactly 1024 bytes is still allowed, so this request gets past the length check and is
        // refused for its attributes instead. The pair of requests shows that the limit is
        // inclusive.
        const EchoOutcome atTheCap = Post("baseDL", "echoStringArray", request(1024), rules);
        ExpectFault(atTheCap, "attribute '{urn:uuu");
        // The namespace name alone has 1024 bytes, so a verdict under 500 proves that the name
        // itself was cut, not only that later errors were dropped.
        EXPECT_LT(atTheCap.verdict.size(), 500u) << atTheCap.verdict;
    }
}

TEST_F(EchoEndpointTest, FaultTextIsEscaped) {
    // The content type is wrong and also holds the three characters that need care in XML text.
    // Copied raw into the faultstring, it would open an element and leave a bare ampersand, and
    // the Fault would not parse.
    const EchoOutcome outcome = AnswerSoapRequest(Service("baseDL", RequestRules::Strict), "text/<xml>&",
                                                  "\"baseDL#echoVoid\"", Envelope("<ns1:echoVoid/>"));
    // Compares the complete Fault and not a fragment, so it also fixes the faultcode as Client and
    // the absence of other elements such as a detail.
    EXPECT_TRUE(velt::test::XmlEquivalent(
        Envelope(
            "<SOAP-ENV:Fault><faultcode>SOAP-ENV:Client</faultcode><faultstring>Content-Type must be text/xml, not "
            "\"text/&lt;xml&gt;&amp;\"</faultstring></SOAP-ENV:Fault>"),
        outcome.envelope));
}

// Forms other toolkits send: values typed by the WSDL alone, no encodingStyle, parameters in
// another order, SOAP encoding's own types, no or an empty SOAPAction. SOAP 1.1 allows them
// all; the strict rules hold the project's clients to the wire contract instead.
struct ToolkitCase {
    const char* what;
    // The service name also decides how the expected body is wrapped: cgroupB with encodingStyle,
    // the others without.
    const char* service;
    const char* operation;
    std::optional<std::string> soapAction;  // nullopt: no header
    std::string request;
    // The answer under the SOAP 1.1 rules. It carries its types even when the request had none,
    // since the reply's form does not depend on the form of the request.
    std::string expectedBody;
    // A piece of the verdict that the same request must get under the strict rules. Where a
    // request departs in several ways, it names the one the server reports.
    const char* strictFault;
};

// The same bytes go to both rule sets, and each case must be echoed by one and refused by the
// other. A change that loosens the strict rules or tightens the default ones therefore fails here.
TEST_F(EchoEndpointTest, ToolkitFormsAreEchoedByDefaultAndRefusedUnderStrict) {
    // The same values appear untyped here and typed in typedStruct, so an untyped request can be
    // checked against a typed answer.
    const std::string literalStruct = "<varString>s</varString><varInt>5</varInt><varFloat>1.5</varFloat>";
    const std::string typedStruct =
        Typed("varString", "xsd:string", "s") + Typed("varInt", "xsd:int", "5") + Typed("varFloat", "xsd:float", "1.5");
    // Expected for all the array cases: however much of the typing the request leaves out, the
    // answer names the array type, its size and the type of each item.
    const std::string echoedArray = "<varArray xsi:type=\"SOAP-ENC:Array\" SOAP-ENC:arrayType=\"xsd:string[2]\">" +
                                    Typed("item", "xsd:string", "x") + Typed("item", "xsd:string", "y") + "</varArray>";
    // The attributes are a parameter of their own because encodingStyle is what varies: none, the
    // SOAP encoding, or an empty value. The text must begin with a space when it is not empty.
    const auto simpleTypes = [](const std::string& attributes, const std::string& parameters) {
        return Envelope("<ns1:echoSimpleTypesAsStruct" + attributes + ">" + parameters +
                        "</ns1:echoSimpleTypesAsStruct>");
    };
    // Typed and in the order the strict rules ask for, so in the cases that use it only the
    // encodingStyle or the SOAPAction is out of line.
    const std::string typedSimple = Typed("inputFloat", "xsd:float", "1.5") + Typed("inputInteger", "xsd:int", "5") +
                                    Typed("inputString", "xsd:string", "s");
    // One answer for all the simple-value cases. The case that sends inputString first expects it
    // too, so parameters must be matched by name and not by position.
    const std::string simpleEcho = "<ns1:echoSimpleTypesAsStructResponse>" + EncodedStruct("return", "s", "5", "1.5") +
                                   "</ns1:echoSimpleTypesAsStructResponse>";
    // The record around the array is typed and carries encodingStyle, which leaves the array as
    // the only part the strict rules can object to.
    const auto nestedArray = [&](const std::string& array) {
        return Envelope("<ns1:echoNestedArray" + kEncoded + ">" +
                        EncodedStruct("inputStruct", "s", "5", "1.5", "ns2:SOAPArrayStruct", array) +
                        "</ns1:echoNestedArray>");
    };
    const std::string arrayEcho = "<ns1:echoNestedArrayResponse>" +
                                  EncodedStruct("return", "s", "5", "1.5", "ns2:SOAPArrayStruct", echoedArray) +
                                  "</ns1:echoNestedArrayResponse>";
    // A request that lacks both encodingStyle and types must be refused by the strict rules for
    // its encodingStyle; the missing xsi:type is reported only once encodingStyle is there. Items
    // are counted from 1 in the Faults: with only the second item untyped, the text is "varArray
    // item 2". An empty SOAPAction and an absent one have different Faults, so they need separate
    // cases.
    const ToolkitCase cases[] = {
        {"untyped record, no encodingStyle", "cgroupB", "echoStructAsSimpleTypes",
         "\"cgroupB#echoStructAsSimpleTypes\"",
         Envelope("<ns1:echoStructAsSimpleTypes><inputStruct>" + literalStruct +
                  "</inputStruct></ns1:echoStructAsSimpleTypes>"),
         "<ns1:echoStructAsSimpleTypesResponse>" + Typed("outputString", "xsd:string", "s") +
             Typed("outputInteger", "xsd:int", "5") + Typed("outputFloat", "xsd:float", "1.5") +
             "</ns1:echoStructAsSimpleTypesResponse>",
         "encodingStyle"},
        {"untyped simple values, no encodingStyle", "cgroupB", "echoSimpleTypesAsStruct",
         "\"cgroupB#echoSimpleTypesAsStruct\"",
         simpleTypes("", "<inputFloat>1.5</inputFloat><inputInteger>5</inputInteger><inputString>s</inputString>"),
         simpleEcho, "encodingStyle"},
        {"untyped nested record, no encodingStyle", "cgroupB", "echoNestedStruct", "\"cgroupB#echoNestedStruct\"",
         Envelope("<ns1:echoNestedStruct><inputStruct>" + literalStruct + "<varStruct>" + literalStruct +
                  "</varStruct></inputStruct></ns1:echoNestedStruct>"),
         "<ns1:echoNestedStructResponse><return xsi:type=\"ns2:SOAPStructStruct\">" + typedStruct +
             "<varStruct xsi:type=\"ns2:SOAPStruct\">" + typedStruct +
             "</varStruct></return></ns1:echoNestedStructResponse>",
         "encodingStyle"},
        {"untyped array, no encodingStyle", "cgroupB", "echoNestedArray", "\"cgroupB#echoNestedArray\"",
         Envelope("<ns1:echoNestedArray><inputStruct>" + literalStruct +
                  "<varArray><item>x</item><item>y</item></varArray></inputStruct></ns1:echoNestedArray>"),
         arrayEcho, "encodingStyle"},
        {"encoded, values untyped", "cgroupB", "echoSimpleTypesAsStruct", "\"cgroupB#echoSimpleTypesAsStruct\"",
         simpleTypes(kEncoded, "<inputFloat>1.5</inputFloat>" + Typed("inputInteger", "xsd:int", "5") +
                                   Typed("inputString", "xsd:string", "s")),
         simpleEcho, "inputFloat carries no xsi:type"},
        {"encodingStyle that makes no claim", "cgroupB", "echoSimpleTypesAsStruct",
         "\"cgroupB#echoSimpleTypesAsStruct\"", simpleTypes(" SOAP-ENV:encodingStyle=\"\"", typedSimple), simpleEcho,
         "encodingStyle"},
        {"parameters out of order", "cgroupB", "echoSimpleTypesAsStruct", "\"cgroupB#echoSimpleTypesAsStruct\"",
         simpleTypes(kEncoded, Typed("inputString", "xsd:string", "s") + Typed("inputInteger", "xsd:int", "5") +
                                   Typed("inputFloat", "xsd:float", "1.5")),
         simpleEcho, "must be inputFloat"},
        {"SOAP encoding's own simple types", "cgroupB", "echoSimpleTypesAsStruct",
         "\"cgroupB#echoSimpleTypesAsStruct\"",
         simpleTypes(kEncoded, Typed("inputFloat", "SOAP-ENC:float", "1.5") +
                                   Typed("inputInteger", "SOAP-ENC:int", "5") +
                                   Typed("inputString", "SOAP-ENC:string", "s")),
         simpleEcho, "expected {http://www.w3.org/2001/XMLSchema}float"},
        {"array typed, no arrayType", "cgroupB", "echoNestedArray", "\"cgroupB#echoNestedArray\"",
         nestedArray("<varArray xsi:type=\"SOAP-ENC:Array\"><item>x</item><item>y</item></varArray>"), arrayEcho,
         "carries no SOAP-ENC:arrayType"},
        {"array typed, its items not", "cgroupB", "echoNestedArray", "\"cgroupB#echoNestedArray\"",
         nestedArray("<varArray xsi:type=\"SOAP-ENC:Array\" SOAP-ENC:arrayType=\"xsd:string[2]\">" +
                     Typed("item", "xsd:string", "x") + "<item>y</item></varArray>"),
         arrayEcho, "varArray item 2 carries no xsi:type"},
        {"array untyped", "cgroupB", "echoNestedArray", "\"cgroupB#echoNestedArray\"",
         nestedArray("<varArray SOAP-ENC:arrayType=\"xsd:string[2]\"><item>x</item><item>y</item></varArray>"),
         arrayEcho, "varArray carries no xsi:type"},
        {"empty SOAPAction", "cgroupB", "echoSimpleTypesAsStruct", "\"\"", simpleTypes(kEncoded, typedSimple),
         simpleEcho, "SOAPAction \"\" does not match"},
        {"no SOAPAction", "baseDL", "echoVoid", std::nullopt, Envelope("<ns1:echoVoid/>"), "<ns1:echoVoidResponse/>",
         "SOAPAction header is missing"},
    };
    for (const ToolkitCase& c : cases) {
        SCOPED_TRACE(c.what);
        const EchoOutcome echoed = AnswerSoapRequest(Service(c.service, RequestRules::Soap11),
                                                     "text/xml; charset=utf-8", c.soapAction, c.request);
        // Checked apart from the envelope so that a refusal shows its reason in the output, which
        // a failed XML comparison would make harder to read.
        EXPECT_EQ(echoed.verdict, "echoed");
        const bool encoded = std::string(c.service) == "cgroupB";
        EXPECT_TRUE(velt::test::XmlEquivalent(encoded ? EncodedEnvelope(c.expectedBody) : Envelope(c.expectedBody),
                                              echoed.envelope));
        ExpectFault(AnswerSoapRequest(Service(c.service, RequestRules::Strict), "text/xml; charset=utf-8", c.soapAction,
                                      c.request),
                    c.strictFault);
    }
}

// What contradicts the WSDL is refused also when the rest of the request leaves its types to
// the WSDL (the typed forms are refused under both rules above).
TEST_F(EchoEndpointTest, ContradictionsOfTheDescriptionAreRefusedByDefault) {
    const std::string literalStruct = "<varString>s</varString><varInt>5</varInt><varFloat>1.5</varFloat>";
    // No encodingStyle is written, so these requests leave their types to the WSDL except where a
    // parameter passed in states one.
    const auto simpleTypes = [](const std::string& parameters) {
        return Envelope("<ns1:echoSimpleTypesAsStruct>" + parameters + "</ns1:echoSimpleTypesAsStruct>");
    };
    // The text is added after the three simple members, which are correct and untyped; only the
    // inner element can contradict the description.
    const auto nested = [&](const std::string& inner) {
        return Envelope("<ns1:echoNestedStruct><inputStruct>" + literalStruct + inner +
                        "</inputStruct></ns1:echoNestedStruct>");
    };
    const auto array = [&](const std::string& varArray) {
        return Envelope("<ns1:echoNestedArray><inputStruct>" + literalStruct + varArray +
                        "</inputStruct></ns1:echoNestedArray>");
    };
    // Each case states or implies one thing the WSDL denies, in a request that would otherwise be
    // echoed. The value 0x1p3 is there because C's strtof reads it as 8 while xsd:float has no
    // hexadecimal form, so a parser that merely calls the C function would let it through. The
    // fault for the misspelt inputStrin must quote the name.
    const RejectCase cases[] = {
        {"simple value of another type", "cgroupB", "\"cgroupB#echoSimpleTypesAsStruct\"",
         simpleTypes(Typed("inputFloat", "xsd:double", "1") +
                     "<inputInteger>5</inputInteger><inputString>s</inputString>"),
         "inputFloat has xsi:type {http://www.w3.org/2001/XMLSchema}double, expected {http://www.w3.org/2001/XMLSchema}float"},
        {"record of another type", "cgroupB", "\"cgroupB#echoStructAsSimpleTypes\"",
         Envelope("<ns1:echoStructAsSimpleTypes><inputStruct xsi:type=\"ns2:SOAPStructStruct\">" + literalStruct +
                  "</inputStruct></ns1:echoStructAsSimpleTypes>"),
         "expected {http://soapinterop.org/xsd}SOAPStruct"},
        {"nested record of another type", "cgroupB", "\"cgroupB#echoNestedStruct\"",
         nested("<varStruct xsi:type=\"ns2:SOAPArrayStruct\">" + literalStruct + "</varStruct>"),
         "varStruct has xsi:type {http://soapinterop.org/xsd}SOAPArrayStruct"},
        {"array typed as a string", "cgroupB", "\"cgroupB#echoNestedArray\"",
         array("<varArray xsi:type=\"xsd:string\"><item>x</item></varArray>"), "varArray has xsi:type"},
        {"array item of another type", "cgroupB", "\"cgroupB#echoNestedArray\"",
         array("<varArray>" + Typed("item", "xsd:int", "1") + "</varArray>"), "varArray item 1 has xsi:type"},
        {"array of another item type", "cgroupB", "\"cgroupB#echoNestedArray\"",
         array("<varArray SOAP-ENC:arrayType=\"xsd:int[1]\"><item>1</item></varArray>"), "expected xsd:string"},
        {"another encoding", "cgroupB", "\"cgroupB#echoSimpleTypesAsStruct\"",
         Envelope("<ns1:echoSimpleTypesAsStruct SOAP-ENV:encodingStyle=\"urn:other\"><inputFloat>1</inputFloat>"
                  "<inputInteger>5</inputInteger><inputString>s</inputString></ns1:echoSimpleTypesAsStruct>"),
         "does not name the SOAP encoding"},
        {"untyped value not of its type", "cgroupB", "\"cgroupB#echoSimpleTypesAsStruct\"",
         simpleTypes("<inputFloat>1</inputFloat><inputInteger>five</inputInteger><inputString>s</inputString>"),
         "inputInteger: \"five\" is not an xsd:int"},
        {"untyped float not of its type", "cgroupB", "\"cgroupB#echoStructAsSimpleTypes\"",
         Envelope("<ns1:echoStructAsSimpleTypes><inputStruct><varString>s</varString><varInt>5</varInt>"
                  "<varFloat>0x1p3</varFloat></inputStruct></ns1:echoStructAsSimpleTypes>"),
         "varFloat: \"0x1p3\" is not an xsd:float"},
        {"unknown parameter", "cgroupB", "\"cgroupB#echoSimpleTypesAsStruct\"",
         simpleTypes("<inputFloat>1</inputFloat><inputInteger>5</inputInteger><inputStrin>s</inputStrin>"),
         "inputStrin"},
        {"missing member", "cgroupB", "\"cgroupB#echoStructAsSimpleTypes\"",
         Envelope("<ns1:echoStructAsSimpleTypes><inputStruct><varString>s</varString><varInt>5</varInt></inputStruct>"
                  "</ns1:echoStructAsSimpleTypes>"),
         "lacks the member varFloat"},
        {"nested record under its type name", "cgroupB", "\"cgroupB#echoNestedStruct\"",
         nested("<SOAPStruct>" + literalStruct + "</SOAPStruct>"), "no member named SOAPStruct"},
        {"SOAPAction of another operation", "cgroupB", "\"cgroupB#echoNestedStruct\"",
         simpleTypes("<inputFloat>1</inputFloat><inputInteger>5</inputInteger><inputString>s</inputString>"),
         "does not match"},
    };
    for (const RejectCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Only the SOAP 1.1 rules are tried. Under the strict ones a request without encodingStyle
        // is refused for that alone, as the toolkit cases show, and the contradiction would go
        // untested.
        ExpectFault(AnswerSoapRequest(Service(c.service, RequestRules::Soap11), c.contentType, c.soapAction, c.request),
                    c.faultFragment);
    }
}
struct CanonicalCase {
    const char* service;
    const char* operation;
    // The content of the Body, without the envelope; the test wraps it.
    std::string request;
    std::string expectedFragment;  // the echoed value with its closing tag
};

// The echo writes back what the server understood, in the one form of the wire contract, so
// a client that writes a wrong text cannot read it back unchanged.
// A request refused before its schema verdict was asked for (here by its SOAPAction) leaves
// the thread's validation fit for the next: each is judged as if it came alone, past the
// point where the thread's run is ended and begun again.
TEST_F(EchoEndpointTest, RequestsRefusedBeforeTheirVerdictLeaveTheNextJudgedAlone) {
    const std::string valid = Envelope("<ns1:echoInteger><inputInteger>7</inputInteger></ns1:echoInteger>");
    // Differs from the valid request in its value only, so a wrong result can come only from the
    // schema verdict of another request.
    const std::string invalid = Envelope("<ns1:echoInteger><inputInteger>x</inputInteger></ns1:echoInteger>");
    const EchoService& service = Service("baseDL", RequestRules::Strict);
    // The action is passed apart from the body so that the two can disagree. The service in it
    // stays baseDL, so a mismatch is one of the operation.
    const auto post = [&](const std::string& action, const std::string& body) {
        return AnswerSoapRequest(service, "text/xml; charset=utf-8", "\"baseDL#" + action + "\"", body);
    };
    // Each round posts four requests on the same thread, 480 in all, so that the count passes the
    // point where the thread's validation is restarted. Fewer rounds might end before it.
    for (int i = 0; i < 120; ++i) {
        SCOPED_TRACE("round " + std::to_string(i));
        // This body also breaks the schema, but the SOAPAction is what must be reported. The
        // schema error is thus left behind unasked for, and the valid request that follows must
        // not inherit it.
        ExpectFault(post("echoString", invalid), "does not match the operation");
        const EchoOutcome echoed = post("echoInteger", valid);
        EXPECT_EQ(echoed.verdict, "echoed");
        EXPECT_NE(echoed.envelope.find("<echoIntegerReturn>7</echoIntegerReturn>"), std::string::npos);
        // The opposite order: a valid body is abandoned, and the invalid one that comes next must
        // still be refused, for its own value x. Together the two pairs catch a leftover error and
        // a leftover success.
        ExpectFault(post("echoString", valid), "does not match the operation");
        ExpectFault(post("echoInteger", invalid), "'x' is not a valid value");
    }
}

TEST_F(EchoEndpointTest, EchoesComeBackInCanonicalForm) {
    // Enough for the operations of one parameter. The value is not escaped, and white space in it
    // is kept, which the padded cases need.
    const auto base = [](const std::string& operation, const std::string& parameter, const std::string& value) {
        return "<ns1:" + operation + "><" + parameter + ">" + value + "</" + parameter + "></ns1:" + operation + ">";
    };
    // Parameters come in the order float, int, string, the order the strict rules of this test
    // require. The answer lists them in the record's order, with the string first.
    const auto encoded = [](const std::string& f, const std::string& i, const std::string& s) {
        return "<ns1:echoSimpleTypesAsStruct" + kEncoded + ">" + Typed("inputFloat", "xsd:float", f) +
               Typed("inputInteger", "xsd:int", i) + Typed("inputString", "xsd:string", s) +
               "</ns1:echoSimpleTypesAsStruct>";
    };
    // The fragments begin with ">" where the start of the value matters: ">12</echoIntegerReturn>"
    // does not match an echo of +0012. The dates check carries in the conversion to UTC: 23:30 at
    // -01:00 on 31 December becomes 00:30 of the next year, and 24:00:00 on 28 February 2024
    // becomes 29 February, since 2024 is a leap year. Strings keep their white space, while
    // numbers and booleans lose it.
    const CanonicalCase cases[] = {
        {"baseDL", "echoFloat", base("echoFloat", "inputFloat", "+12345.679"), ">12345.679</echoFloatReturn>"},
        {"baseDL", "echoFloat", base("echoFloat", "inputFloat", "1.4214e0"), ">1.4214</echoFloatReturn>"},
        {"baseDL", "echoFloat", base("echoFloat", "inputFloat", " 0001.4214 "), ">1.4214</echoFloatReturn>"},
        {"baseDL", "echoFloat", base("echoFloat", "inputFloat", "1E3"), ">1000</echoFloatReturn>"},
        {"baseDL", "echoFloat", base("echoFloat", "inputFloat", "-INF"), ">-INF</echoFloatReturn>"},
        {"baseDL", "echoInteger", base("echoInteger", "inputInteger", "+0012"), ">12</echoIntegerReturn>"},
        {"baseDL", "echoInteger", base("echoInteger", "inputInteger", "-0"), ">0</echoIntegerReturn>"},
        {"baseDL", "echoDate", base("echoDate", "inputDate", "2026-12-20T12:00:00+01:00"),
         ">2026-12-20T11:00:00Z</echoDateReturn>"},
        {"baseDL", "echoDate", base("echoDate", "inputDate", "2026-12-31T23:30:00-01:00"),
         ">2027-01-01T00:30:00Z</echoDateReturn>"},
        {"baseDL", "echoDate", base("echoDate", "inputDate", "2024-02-28T24:00:00"),
         ">2024-02-29T00:00:00Z</echoDateReturn>"},
        {"baseDL", "echoDate", base("echoDate", "inputDate", "2026-12-20T12:00:00.2500Z"),
         ">2026-12-20T12:00:00.25Z</echoDateReturn>"},
        {"baseDL", "echoBoolean", base("echoBoolean", "inputBoolean", "1"), ">true</echoBooleanReturn>"},
        {"baseDL", "echoBoolean", base("echoBoolean", "inputBoolean", " 0 "), ">false</echoBooleanReturn>"},
        {"baseDL", "echoBase64", base("echoBase64", "inputBase64", "SGVs\nbG8g\r\nd29y bGQ="),
         ">SGVsbG8gd29ybGQ=</echoBase64Return>"},
        {"baseDL", "echoHexBinary", base("echoHexBinary", "inputHexBinary", "0aFf"), ">0AFF</echoHexBinaryReturn>"},
        {"baseDL", "echoDecimal", base("echoDecimal", "inputDecimal", "+001234.5600"), ">1234.56</echoDecimalReturn>"},
        {"baseDL", "echoFloatArray",
         "<ns1:echoFloatArray><inputFloatArray>1.50</inputFloatArray><inputFloatArray>2e0</inputFloatArray></ns1:echoFloatArray>",
         "<echoFloatArrayReturn>1.5</echoFloatArrayReturn><echoFloatArrayReturn>2</echoFloatArrayReturn>"},
        {"baseDL", "echoStruct",
         "<ns1:echoStruct><structInput><varString> s </varString><varInt>+05</varInt><varFloat>12345.7340</varFloat>"
         "</structInput></ns1:echoStruct>",
         "<varString> s </varString><varInt>5</varInt><varFloat>12345.734</varFloat>"},
        {"groupBDL", "echoSimpleTypesAsStruct",
         "<ns1:echoSimpleTypesAsStruct><inputFloat>1.4214e0</inputFloat><inputInteger> 012 </inputInteger>"
         "<inputString>s</inputString></ns1:echoSimpleTypesAsStruct>",
         "<varInt>12</varInt><varFloat>1.4214</varFloat>"},
        {"cgroupB", "echoSimpleTypesAsStruct", encoded("+12345.679", "+007", " s "),
         "<varString xsi:type=\"xsd:string\"> s </varString><varInt xsi:type=\"xsd:int\">7</varInt>"
         "<varFloat xsi:type=\"xsd:float\">12345.679</varFloat>"},
        {"cgroupB", "echoSimpleTypesAsStruct", encoded("0001.4214", "1", "s"), ">1.4214</varFloat>"},
    };
    for (const CanonicalCase& c : cases) {
        SCOPED_TRACE(c.request);
        const EchoOutcome outcome = Post(c.service, c.operation, Envelope(c.request));
        EXPECT_EQ(outcome.verdict, "echoed");
        // A plain text search in the envelope, because here the exact characters are under test
        // and not their meaning as XML.
        EXPECT_NE(outcome.envelope.find(c.expectedFragment), std::string::npos) << outcome.envelope;
    }
}

// The faultstring of the envelope, which must parse as well-formed UTF-8 XML.
std::string FaultString(const std::string& envelope) {
    // The document is parsed only to prove that the envelope is well-formed, and the unique_ptr
    // frees it on every return. Naming UTF-8 as the encoding makes libxml2 refuse bytes that are
    // not valid in it; XML_PARSE_NONET keeps the parser off the network.
    std::unique_ptr<xmlDoc, decltype(&xmlFreeDoc)> doc(
        xmlReadMemory(envelope.data(), static_cast<int>(envelope.size()), nullptr, "UTF-8", XML_PARSE_NONET),
        xmlFreeDoc);
    // The returned empty string would pass the caller's check for control characters, so the
    // failure has to be recorded here. The quoted envelope is limited to 2000 bytes to keep the
    // test output readable.
    if (!doc) {
        ADD_FAILURE() << "the Fault is not well-formed: " << envelope.substr(0, 2000);
        return "";
    }
    const std::size_t begin = envelope.find("<faultstring>"), end = envelope.find("</faultstring>");
    if (begin == std::string::npos || end == std::string::npos) {
        ADD_FAILURE() << "no faultstring: " << envelope.substr(0, 2000);
        return "";
    }
    // "<faultstring>" is 13 characters long. The text is cut out of the envelope and not read from
    // the parsed document, so it is still escaped: an ampersand appears as &amp;.
    return envelope.substr(begin + 13, end - begin - 13);
}

bool HasControlCharacter(const std::string& text) {
    // The bytes are taken as unsigned because plain char may be signed: the UTF-8 byte 0xEF would
    // then be -17, below 0x20, and each non-ASCII character would count as a control character.
    for (unsigned char c : text) {
        // Tab, carriage return and line feed count too, though XML allows them: a line break in a
        // verdict could begin a new line in the log.
        if (c < 0x20 || c == 0x7F) return true;
    }
    return false;
}

// Headers and values are copied into Faults and the log: they must come out well-formed,
// free of control characters and bounded, whatever bytes and sizes they arrive in.
TEST_F(EchoEndpointTest, RequestTextInAFaultIsWellFormedAndBounded) {
    // 9437184 digits. Sent as a value, as part of a wrong value and as a SOAPAction, so each way
    // of quoting request text has to cut it.
    const std::string bigValue(9 * 1024 * 1024, '7');
    // Only the last character is wrong, so looking at the start of the value is not enough to
    // refuse it.
    const std::string notAnInteger = bigValue + "x";
    const std::string longName(40000, 'p');
    // The headers are std::string and not const char*, since one of them contains a zero byte.
    struct HostileCase {
        const char* what;
        const char* service;
        std::string contentType;
        std::string soapAction;
        std::string request;
    };
    // The Content-Type is built with an explicit length of 16 because a zero byte is its fifteenth
    // character; from the bare literal the string would end there, and the bytes after it would
    // not be tested. The checks after the loop pick cases by index, 0 for the SOAPAction and 3 for
    // the encoded value, so a new case belongs at the end.
    const HostileCase cases[] = {
        {"control characters and stray bytes in SOAPAction", "baseDL", "text/xml",
         "\"baseDL#echo\x01Void\r\nforged log line \xff\xc0\xaf\xed\xa0\x80\"", Envelope("<ns1:echoVoid/>")},
        {"control characters in Content-Type", "baseDL", std::string("text/\x1b[31mhtml\0\x7f", 16),
         "\"baseDL#echoVoid\"", Envelope("<ns1:echoVoid/>")},
        {"9 MiB that is not an integer, literal", "baseDL", "text/xml", "\"baseDL#echoInteger\"",
         Envelope("<ns1:echoInteger><inputInteger>" + notAnInteger + "</inputInteger></ns1:echoInteger>")},
        {"9 MiB that is not an integer, encoded", "cgroupB", "text/xml", "\"cgroupB#echoSimpleTypesAsStruct\"",
         Envelope("<ns1:echoSimpleTypesAsStruct" + kEncoded + ">" + Typed("inputFloat", "xsd:float", "1") +
                  Typed("inputInteger", "xsd:int", notAnInteger) + Typed("inputString", "xsd:string", "s") +
                  "</ns1:echoSimpleTypesAsStruct>")},
        {"9 MiB SOAPAction", "baseDL", "text/xml", "\"" + bigValue + "\"", Envelope("<ns1:echoVoid/>")},
        {"long unknown parameter name", "cgroupB", "text/xml", "\"cgroupB#echoSimpleTypesAsStruct\"",
         Envelope("<ns1:echoSimpleTypesAsStruct><" + longName + ">1</" + longName + "></ns1:echoSimpleTypesAsStruct>")},
    };
    for (RequestRules rules : kBothRules) {
        for (const HostileCase& c : cases) {
            SCOPED_TRACE(std::string(RulesName(rules)) + ": " + c.what);
            const EchoOutcome outcome =
                AnswerSoapRequest(Service(c.service, rules), c.contentType, c.soapAction, c.request);
            EXPECT_EQ(outcome.httpStatus, 500);
            const std::string reason = FaultString(outcome.envelope);
            EXPECT_FALSE(HasControlCharacter(reason)) << reason;
            EXPECT_FALSE(HasControlCharacter(outcome.verdict)) << outcome.verdict;
            // The bounds are far below the sizes sent, 9 MiB and 40000 bytes, so they hold only if
            // the quoted text is cut. They are looser than the actual cut, whose form is checked
            // after the loop.
            EXPECT_LT(outcome.envelope.size(), 8000u);
            EXPECT_LT(outcome.verdict.size(), 4000u);
        }
    }
    const EchoOutcome outcome =
        AnswerSoapRequest(Service("baseDL", RequestRules::Strict), "text/xml", cases[0].soapAction, cases[0].request);
    // Control characters must be written out as visible escapes, \x0D\x0A for a line break, which
    // keeps the verdict on one line. The first byte that is not UTF-8 becomes the replacement
    // character U+FFFD, the bytes EF BF BD.
    EXPECT_NE(outcome.verdict.find("\"baseDL#echo\\x01Void\\x0D\\x0Aforged log line \xEF\xBF\xBD"), std::string::npos)
        << outcome.verdict;
    // Takes the request of the fourth case, the encoded one, and lets Post write the same
    // SOAPAction.
    const EchoOutcome big = Post("cgroupB", "echoSimpleTypesAsStruct", cases[3].request);
    EXPECT_NE(big.verdict.find("inputInteger: \"777"), std::string::npos) << big.verdict;
    // The cut is marked inside the quotes and the reason still follows it, so a reader can tell a
    // shortened value from one that really ends there.
    EXPECT_NE(big.verdict.find("...[cut]\" is not an xsd:int"), std::string::npos) << big.verdict;
}

// A value referred to many times is echoed as many times: what the references may make is
// bounded by a multiple of the request's size, and past it the request gets a Fault.
TEST_F(EchoEndpointTest, SharedReferencesDoNotMultiplyTheReply) {
    // All items refer to one value that stands beside the operation in the Body. Each further
    // reference adds 19 bytes to the request but a whole copy of the value to the echo. The size
    // in arrayType follows the number of items, so it is not what gets a request refused.
    const auto fanOut = [](std::size_t items, std::size_t valueSize) {
        std::string array =
            "<varArray xsi:type=\"SOAP-ENC:Array\" SOAP-ENC:arrayType=\"xsd:string[" + std::to_string(items) + "]\">";
        for (std::size_t i = 0; i < items; ++i) array += "<item href=\"#big\"/>";
        array += "</varArray>";
        return Envelope("<ns1:echoNestedArray" + kEncoded + ">" +
                        EncodedStruct("inputStruct", "s", "5", "1.5", "ns2:SOAPArrayStruct", array) +
                        "</ns1:echoNestedArray><value id=\"big\" xsi:type=\"xsd:string\">" +
                        std::string(valueSize, 'v') + "</value>");
    };
    for (RequestRules rules : kBothRules) {
        SCOPED_TRACE(RulesName(rules));
        // Three references to 100 bytes make 300 bytes of echo, which is within the bound. This
        // shows that sharing a value is allowed in itself, under the strict rules too.
        const EchoOutcome shared = Post("cgroupB", "echoNestedArray", fanOut(3, 100), rules);
        EXPECT_EQ(shared.verdict, "echoed");
        // Each reference is answered with the value written out and typed, not with another href,
        // which is why the reply can outgrow the request.
        EXPECT_NE(shared.envelope.find("<item xsi:type=\"xsd:string\">" + std::string(100, 'v') + "</item>"),
                  std::string::npos);

        // About 1 MiB of request that would make 300 MiB of echo, well past a small multiple of
        // its size.
        const std::string request = fanOut(300, 1024 * 1024);
        const EchoOutcome multiplied = Post("cgroupB", "echoNestedArray", request, rules);
        ExpectFault(multiplied, "href");
        // The shared value has 1 MiB, so a reply under 2000 bytes cannot hold even one copy of it:
        // neither a partial echo nor the value quoted in the Fault.
        EXPECT_LT(multiplied.envelope.size(), 2000u);
    }
}

}  // namespace
}  // namespace velt::server
