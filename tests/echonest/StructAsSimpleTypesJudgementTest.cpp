// How echonest judges echoStructAsSimpleTypes: a scripted server answers chosen values and
// the verdict is read from the program's output.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "EchonestRun.h"
#include "Envelopes.h"
#include "ScriptedServer.h"

namespace velt::test {
namespace {

// The reply's children of echoStructAsSimpleTypesResponse.
std::string Response(const std::string& members) {
    return velt::test::ResponseEnvelope("echoStructAsSimpleTypesResponse", members);
}

// The three strings go into the XML as they stand, with nothing escaped, so a case can send text
// such as NaN.
std::string Members(const std::string& text, const std::string& integer, const std::string& real) {
    return "<String>" + text + "</String><Int>" + integer + "</Int><Float>" + real + "</Float>";
}

struct Reply {
    const char* what;
    std::string members;
    bool passes;
};

TEST(StructAsSimpleTypesJudgement, OnlyTheSentValuesPass) {
    const std::string sent = "content of string passed";
    // Near 12345.67 floats lie 1/1024 apart: 12345.67 rounds to 12345.669921875 and fails, while
    // the next float up, 12345.6708984375, passes. The value sent, 12345.6787109375, is nine such
    // steps above the failing one, and 12345.679 rounds to it. The last case is written by hand
    // because Members puts in a String element each time.
    const std::vector<Reply> replies = {
        {"the values sent", Members(sent, "5000", "12345.6787109375"), true},
        {"the float in its shortest form", Members(sent, "5000", "12345.679"), true},
        {"the float just above the threshold", Members(sent, "5000", "12345.6708984375"), true},
        {"12345.67 read as a float", Members(sent, "5000", "12345.67"), false},
        {"12345.669921875", Members(sent, "5000", "12345.669921875"), false},
        {"NaN", Members(sent, "5000", "NaN"), false},
        {"another integer", Members(sent, "4999", "12345.6787109375"), false},
        {"a trailing blank", Members(sent + " ", "5000", "12345.6787109375"), false},
        {"no string", "<Int>5000</Int><Float>12345.6787109375</Float>", false},
    };
    for (const Reply& reply : replies) {
        SCOPED_TRACE(reply.what);
        ScriptedServer server;
        ASSERT_TRUE(server.Start());
        // Only echoStructAsSimpleTypes is answered; the other three get the fallback 404.
        server.SetHandler([&](const RecordedRequest& request) {
            // The header's value includes its double quotes, so they are part of the comparison.
            if (request.Header("SOAPAction") == "\"groupBDL#echoStructAsSimpleTypes\"") {
                return ScriptedReply::Xml(Response(reply.members));
            }
            return ScriptedReply::Xml("", 404);
        });
        std::string port = std::to_string(server.Port());
        ProgramResult result = echonest::RunEchonest({"127.0.0.1", port});
        // The first three verdicts are failed in each case, because those operations get the 404;
        // the reply under test decides the fourth alone.
        EXPECT_EQ(result.out, echonest::Header("127.0.0.1", port) +
                                  echonest::ResultLines({"failed\n", "failed\n", "failed\n",
                                                         reply.passes ? "successful\n" : "failed\n"}));
        // A failed verdict is no failed run: exit status 0 and an empty error output are required
        // for each reply.
        echonest::ExpectCleanEnd(result);
    }
}

}  // namespace
}  // namespace velt::test
