// echoflat's echoNestedArray call (rpc/encoded) against a loopback server whose reply holds
// 65,000 multi-reference values with ids made to collide under std::hash, each reached
// through an href of the array: the whole run costs no more than with random ids of the
// same length and count. Both are timed in the same test, with a factor generous enough
// for a shared machine; an id index on std::hash takes tens of seconds and fails it.
#include <chrono>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ClientPrograms.h"
#include "Envelopes.h"
#include "ChildProcess.h"
#include "ScriptedServer.h"
#include "StdHashCollisions.h"

namespace velt::test {
namespace {


std::string NestedArrayReply(const std::vector<std::string>& ids) {
    std::string items, values;
    for (const std::string& id : ids) {
        items += "<item href='#" + id + "'/>";
        values += "<v id='" + id + "' xsi:type='xsd:string'>x</v>";
    }
    return velt::test::Envelope(
        "<m:echoNestedArrayResponse xmlns:m='http://soapinterop.org/'><return href='#s'/>"
        "</m:echoNestedArrayResponse><s id='s' xsi:type='ns2:SOAPArrayStruct'>"
        "<varString xsi:type='xsd:string'>x</varString><varInt xsi:type='xsd:int'>1</varInt>"
        "<varFloat xsi:type='xsd:float'>1</varFloat><varArray xsi:type='SOAP-ENC:Array' "
        "SOAP-ENC:arrayType='xsd:string[" + std::to_string(ids.size()) + "]'>" + items + "</varArray></s>" + values);
}

// Seconds for a whole echoflat run whose echoNestedArray gets `reply`; the other calls get 404.
double SecondsOfRun(const std::string& reply) {
    ScriptedServer server;
    EXPECT_TRUE(server.Start());
    server.SetHandler([&](const RecordedRequest& request) {
        if (request.Header("SOAPAction").find("cgroupB#echoNestedArray") != std::string::npos)
            return ScriptedReply::Xml(reply);
        return ScriptedReply::Xml("", 404);
    });
    const ClientProgram& echoflat = ProgramOf(Client::Flat);
    const auto start = std::chrono::steady_clock::now();
    const ProgramResult result =
        RunProgram(echoflat.path, {echoflat.path, "127.0.0.1", std::to_string(server.Port())},
                   SanitizerEnvironment(Client::Flat));
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_FALSE(result.timedOut);
    EXPECT_EQ(result.exitCode, 0) << result.err;
    return seconds;
}

TEST(HashFloodCall, CollidingIdsInAnEncodedReplyCostWhatRandomOnesDo) {
    const std::vector<std::string> colliding = velt::test::StdHashCollisions(65000);
    const std::vector<std::string> random = velt::test::RandomKeysLike(colliding, 9);
    const double randomSeconds = SecondsOfRun(NestedArrayReply(random));
    const double collidingSeconds = SecondsOfRun(NestedArrayReply(colliding));
    EXPECT_LT(collidingSeconds, 5 * randomSeconds + 1.0)
        << "colliding " << collidingSeconds << " s, random " << randomSeconds << " s";
}

}  // namespace
}  // namespace velt::test
