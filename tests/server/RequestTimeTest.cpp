// A request's SOAP work has a time budget: large requests of every shape get a Fault that says
// so once it is spent, ordinary ones are answered as ever, and the next request on the same
// worker starts afresh.

#include "EchoEndpoint.h"
#include "EchoServices.h"
#include "Envelopes.h"
#include "SchemaValidator.h"
#include "ServerProcess.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <map>
#include <memory>

namespace velt::server {
namespace {

constexpr const char* kXml = "text/xml; charset=utf-8";
// Far more than any of them takes to be refused once its time is spent.
constexpr std::size_t kLargeBytes = 8 * 1024 * 1024;

struct LargeRequest {
    const char* name;
    const char* service;
    const char* operation;
    std::string body;
};

// `unit` repeated to about kLargeBytes between head and tail.
std::string Repeated(const std::string& head, const std::string& unit, const std::string& tail) {
    std::string body = head;
    body.reserve(kLargeBytes + tail.size() + unit.size());
    while (body.size() < kLargeBytes) body += unit;
    return body + tail;
}

std::string Operation(const char* name, const std::string& content, const std::string& attributes = "") {
    return test::Wrapped(name, content, test::kInteropOperationsNs, attributes);
}

// Each shape makes a different loop do the work: the echo of many valid values (validation,
// echo building, reply writing), references resolved through the id index, elements at the
// attribute cap, errors that each name a long namespace, and nesting at the depth cap.
std::vector<LargeRequest> LargeRequests() {
    std::vector<LargeRequest> requests;
    const std::string strings = Repeated("", "<inputStringArray>x</inputStringArray>", "");
    requests.push_back(
        {"many values", "baseDL", "echoStringArray", test::Envelope(Operation("echoStringArray", strings))});

    std::string items, values;
    std::size_t count = 0;
    while (items.size() + values.size() < kLargeBytes) {
        const std::string id = "i" + std::to_string(count++);
        items += "<item href=\"#" + id + "\"/>";
        values += "<v id=\"" + id + "\" xsi:type=\"xsd:string\">x</v>";
    }
    const std::string nested =
        "<inputStruct xsi:type=\"ns2:SOAPArrayStruct\"><varString xsi:type=\"xsd:string\">s</varString>"
        "<varInt xsi:type=\"xsd:int\">1</varInt><varFloat xsi:type=\"xsd:float\">1</varFloat>"
        "<varArray xsi:type=\"SOAP-ENC:Array\" SOAP-ENC:arrayType=\"xsd:string[" +
        std::to_string(count) + "]\">" + items + "</varArray></inputStruct>";
    requests.push_back(
        {"references", "cgroupB", "echoNestedArray",
         test::Envelope(Operation("echoNestedArray", nested,
                                  " SOAP-ENV:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\"") +
                        values)});

    std::string attributes;
    for (int i = 0; i < 60; ++i) attributes += " a" + std::to_string(i) + "=\"v\"";
    requests.push_back(
        {"many attributes", "baseDL", "echoStringArray",
         test::Envelope(Operation("echoStringArray",
                                  Repeated("", "<inputStringArray" + attributes + ">x</inputStringArray>", "")))});

    // Every attribute an error that names the longest namespace allowed: judged by its first.
    std::string qualified;
    for (int i = 0; i < 64; ++i) qualified += " p:a" + std::to_string(i) + "=\"v\"";
    requests.push_back(
        {"attribute errors", "baseDL", "echoStringArray",
         test::Envelope(Operation("echoStringArray",
                                  Repeated("", "<inputStringArray" + qualified + ">x</inputStringArray>", ""),
                                  " xmlns:p=\"urn:" + std::string(1020, 'u') + "\""))});

    std::string deep;
    for (int i = 0; i < 250; ++i) deep = "<d>" + deep + "</d>";
    requests.push_back({"deep nesting", "baseDL", "echoStringArray",
                        test::Envelope(Operation("echoStringArray", Repeated("", deep, "")))});
    return requests;
}

const std::string kOrdinary = test::Envelope(Operation("echoString", "<inputString>an ordinary request</inputString>"));

void ExpectTimeFault(const std::string& reply, const std::string& seconds) {
    EXPECT_NE(reply.find("<faultcode>SOAP-ENV:Server</faultcode>"), std::string::npos) << reply.substr(0, 500);
    EXPECT_NE(reply.find("<faultstring>the request took longer than the " + seconds + " s allowed</faultstring>"),
              std::string::npos)
        << reply.substr(0, 500);
}

class RequestTime : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        RestrictXmlLoadingToEmbeddedSchemas();
        for (auto& service : MakeEchoServices(RequestRules::Soap11)) Services()[service->Name()] = std::move(service);
    }
    static std::map<std::string, std::unique_ptr<EchoService>>& Services() {
        static std::map<std::string, std::unique_ptr<EchoService>> services;
        return services;
    }
    static EchoOutcome Post(const std::string& service, const std::string& operation, const std::string& body,
                            RequestDeadline::Clock::duration budget) {
        return AnswerSoapRequest(*Services().at(service), kXml, "\"" + service + "#" + operation + "\"", body, budget);
    }
};

TEST_F(RequestTime, LargeRequestsGetAFaultOnceTheirTimeIsSpentAndTheNextStartsAfresh) {
    for (const LargeRequest& request : LargeRequests()) {
        SCOPED_TRACE(request.name);
        // With the default budget each is answered on its merits, not by the clock.
        const EchoOutcome judged = Post(request.service, request.operation, request.body, kDefaultRequestBudget);
        EXPECT_EQ(judged.envelope.find("took longer"), std::string::npos) << judged.verdict.substr(0, 300);

        const EchoOutcome late = Post(request.service, request.operation, request.body, std::chrono::milliseconds(1));
        EXPECT_EQ(late.httpStatus, 500);
        ExpectTimeFault(late.envelope, "0.001");
        EXPECT_EQ(late.verdict, "fault: the request took longer than the 0.001 s allowed");

        // Same thread, next request: nothing of the spent budget is left behind.
        const EchoOutcome next = Post("baseDL", "echoString", kOrdinary, kDefaultRequestBudget);
        EXPECT_EQ(next.verdict, "echoed");
    }
}

// The process: --request-timeout takes fractions, a large request gets the Fault, and
// ordinary requests on the same server are served as before, meanwhile and after.
TEST(RequestTimeProcess, LargeRequestsGetTheFaultOrdinaryOnesTheirEcho) {
    auto server =
        test::ServerProcess::StartReferenceServer({"--request-timeout", "0.05"}, test::ServerProcess::Rules::Soap11);
    ASSERT_TRUE(server);
    httplib::Client client(server->host(), std::stoi(server->port()));
    client.set_read_timeout(60, 0);
    client.set_write_timeout(60, 0);
    const auto ordinary = [&] {
        const auto reply = client.Post("/velt/baseDL", {{"SOAPAction", "\"baseDL#echoString\""}}, kOrdinary, kXml);
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->status, 200);
        EXPECT_NE(reply->body.find("an ordinary request"), std::string::npos) << reply->body;
    };
    ordinary();
    for (const LargeRequest& request : LargeRequests()) {
        SCOPED_TRACE(request.name);
        const std::string path = std::string("/velt/") + request.service;
        const std::string action = std::string("\"") + request.service + "#" + request.operation + "\"";
        const auto reply = client.Post(path, {{"SOAPAction", action}}, request.body, kXml);
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->status, 500);
        ExpectTimeFault(reply->body, "0.05");
        ordinary();
    }
}

}  // namespace
}  // namespace velt::server
