// The reference server's SOAP side as a process on loopback: the rules chosen on its command
// line, what request text does to its log, and its memory under a request whose references
// would multiply its reply.

#include "ChildProcess.h"
#include "RawHttp.h"
#include "ServerProcess.h"
#include "TestFiles.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <cstdio>
#include <fstream>
#include <sstream>

namespace velt::test {
namespace {

constexpr const char* kXml = "text/xml; charset=utf-8";

const std::string kEnvelopeStart =
    "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\""
    " xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\""
    " xmlns:SOAP-ENC=\"http://schemas.xmlsoap.org/soap/encoding/\"><SOAP-ENV:Body>";
const std::string kEnvelopeEnd = "</SOAP-ENV:Body></SOAP-ENV:Envelope>";

// echoSimpleTypesAsStruct as toolkits that type values by the WSDL alone send it.
const std::string kUntypedRequest =
    kEnvelopeStart +
    "<ns1:echoSimpleTypesAsStruct xmlns:ns1=\"http://soapinterop.org/\"><inputFloat>+1.50</inputFloat>"
    "<inputInteger>007</inputInteger><inputString>s</inputString></ns1:echoSimpleTypesAsStruct>" +
    kEnvelopeEnd;

std::unique_ptr<httplib::Client> ClientFor(const ServerProcess& server) {
    auto client = std::make_unique<httplib::Client>(server.host(), std::stoi(server.port()));
    client->set_connection_timeout(5);
    client->set_read_timeout(60);
    return client;
}

TEST(ServerSoap, ToolkitFormsAreEchoedByDefaultAndRefusedUnderStrict) {
    auto lenient = ServerProcess::StartReferenceServer({}, ServerProcess::Rules::Soap11);
    auto strict = ServerProcess::StartReferenceServer({}, ServerProcess::Rules::Strict);
    ASSERT_TRUE(lenient && strict);
    // Several toolkits send an empty SOAPAction: the request URI says what is meant.
    const httplib::Headers headers{{"SOAPAction", "\"\""}};

    const auto echoed = ClientFor(*lenient)->Post("/velt/cgroupB", headers, kUntypedRequest, kXml);
    ASSERT_TRUE(echoed);
    EXPECT_EQ(echoed->status, 200) << echoed->body;
    EXPECT_NE(
        echoed->body.find("<varInt xsi:type=\"xsd:int\">7</varInt><varFloat xsi:type=\"xsd:float\">1.5</varFloat>"),
        std::string::npos)
        << echoed->body;

    const auto refused = ClientFor(*strict)->Post("/velt/cgroupB", headers, kUntypedRequest, kXml);
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->status, 500);
    EXPECT_NE(refused->body.find("<faultstring>"), std::string::npos) << refused->body;

    const ProgramResult help = RunProgram(VELT_ECHO_SERVER, {"velt-echo-server", "--help"});
    EXPECT_NE(help.out.find("--strict"), std::string::npos) << help.out;
    const ProgramResult bad = RunProgram(VELT_ECHO_SERVER, {"velt-echo-server", "--strict=yes"});
    EXPECT_EQ(bad.exitCode, 2);
}

// A request cannot write a line of its own into the log, nor put control characters into it,
// through its headers or its path; the Fault it gets is well-formed XML.
TEST(ServerSoap, HostileTextGetsAWellFormedFaultAndCleanLogLines) {
    TemporaryFile log("velt-echo-server-soap");
    {
        auto server = ServerProcess::StartReferenceServer({"--log", log.Path()}, ServerProcess::Rules::Soap11);
        ASSERT_TRUE(server);
        const std::string body =
            kEnvelopeStart + "<ns1:echoVoid xmlns:ns1=\"http://soapinterop.org/\"/>" + kEnvelopeEnd;
        const auto post = [&](const std::string& action) {
            return ExchangeUntilClosed(server->port(),
                                       "POST /velt/baseDL HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                                       "Content-Type: text/xml\r\nSOAPAction: " +
                                           action + "\r\nConnection: close\r\nContent-Length: " +
                                           std::to_string(body.size()) + "\r\n\r\n" + body);
        };
        // Control characters are not allowed in an HTTP field: the request is refused before
        // any SOAP handling.
        const std::string controls = post("\"x\x01\x1b[2J\x7f echoed\"");
        EXPECT_EQ(controls.rfind("HTTP/1.1 400", 0), 0u) << controls;
        // Bytes that are not UTF-8 and a C1 control are allowed there, and are quoted safely.
        const std::string reply = post("\"x\xff\xfe\xc2\x85 /velt/baseDL echoVoid echoed\"");
        EXPECT_EQ(reply.rfind("HTTP/1.1 500", 0), 0u) << reply;
        const std::size_t start = reply.find("\r\n\r\n");
        ASSERT_NE(start, std::string::npos);
        const std::string envelope = reply.substr(start + 4);
        EXPECT_NE(envelope.find("<faultstring>SOAPAction \"x\xEF\xBF\xBD\xEF\xBF\xBD\\x85 "), std::string::npos)
            << envelope;
        // An encoded line break in the path comes back as it arrived.
        ExchangeUntilClosed(server->port(),
                            "GET /velt/base%0ADL%20x HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
    }
    const std::string text = ReadFile(log.Path());
    std::size_t lines = 0;
    for (char c : text) {
        if (c == '\n')
            ++lines;
        else
            EXPECT_FALSE(static_cast<unsigned char>(c) < 0x20 || c == 0x7F) << text;
    }
    EXPECT_EQ(lines, 3u) << text;
    EXPECT_NE(text.find(" /velt/baseDL echoVoid fault: SOAPAction \"x\xEF\xBF\xBD\xEF\xBF\xBD\\x85 "),
              std::string::npos)
        << text;
    EXPECT_NE(text.find(" /velt/base%0ADL%20x - http 404\n"), std::string::npos) << text;
}

// The largest resident size the process has had, in KiB, or -1.
long PeakResidentKiB(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
    }
    return -1;
}

// 300 array items that all refer to one 1 MiB string would make a 300 MiB echo.
TEST(ServerSoap, ReferencesToOneLargeValueGetAFaultWithMemoryBounded) {
    auto server = ServerProcess::StartReferenceServer({}, ServerProcess::Rules::Soap11);
    ASSERT_TRUE(server);
    std::string request =
        kEnvelopeStart +
        "<ns1:echoNestedArray xmlns:ns1=\"http://soapinterop.org/\" xmlns:ns2=\"http://soapinterop.org/xsd\""
        " SOAP-ENV:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\"><inputStruct xsi:type=\"ns2:SOAPArrayStruct\">"
        "<varString xsi:type=\"xsd:string\">s</varString><varInt xsi:type=\"xsd:int\">1</varInt>"
        "<varFloat xsi:type=\"xsd:float\">1</varFloat>"
        "<varArray xsi:type=\"SOAP-ENC:Array\" SOAP-ENC:arrayType=\"xsd:string[300]\">";
    for (int i = 0; i < 300; ++i) request += "<item href=\"#big\"/>";
    request += "</varArray></inputStruct></ns1:echoNestedArray><value id=\"big\" xsi:type=\"xsd:string\">" +
               std::string(1 << 20, 'v') + "</value>" + kEnvelopeEnd;

    const auto result =
        ClientFor(*server)->Post("/velt/cgroupB", {{"SOAPAction", "\"cgroupB#echoNestedArray\""}}, request, kXml);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, 500);
    EXPECT_NE(result->body.find("href"), std::string::npos) << result->body.substr(0, 2000);
    EXPECT_LT(result->body.size(), 4096u);
    // A generous bound: the request is 1 MiB; its echo would be 300 MiB, and the tree behind it more.
    const long peak = PeakResidentKiB(server->pid());
    ASSERT_GT(peak, 0);
    EXPECT_LT(peak, 256 * 1024) << peak << " KiB";
}

}  // namespace
}  // namespace velt::test
