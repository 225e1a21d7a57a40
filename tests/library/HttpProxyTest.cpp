// http_proxy is honoured: a client run goes through a small forward proxy on loopback,
// which records every request that passes and hands it on to the reference server.
#include <gtest/gtest.h>
#include <httplib.h>

#include <string>
#include <vector>

#include "ChildProcess.h"
#include "ClientRuns.h"
#include "ScopedEnvironment.h"
#include "ScriptedServer.h"
#include "ServerProcess.h"

namespace velt::test {
namespace {

// Records each request as it arrives (a proxied request names the whole URL) and passes
// it on to the server that the URL names.
class RecordingProxy {
public:
    // The handler is set before the server starts, so the first request to arrive already finds
    // it. It captures nothing, since Forward is static and works from the request alone.
    bool Start() {
        m_server.SetHandler([](const RecordedRequest& request) { return Forward(request); });
        return m_server.Start();
    }
    std::string Url() const { return "http://127.0.0.1:" + std::to_string(m_server.Port()); }
    std::vector<RecordedRequest> Passed() const { return m_server.Requests(); }

private:
    static ScriptedReply Forward(const RecordedRequest& request) {
        const std::string scheme = "http://";
        ScriptedReply refused;
        refused.status = 502;
        // A client that uses a proxy puts the whole URL in its request line. A bare path such as
        // "/velt/baseDL", or a method other than POST, gets the 502.
        if (request.method != "POST" || request.target.rfind(scheme, 0) != 0) return refused;
        std::string rest = request.target.substr(scheme.size());
        std::size_t slash = rest.find('/');
        std::size_t colon = rest.find(':');
        if (slash == std::string::npos || colon == std::string::npos || colon > slash) return refused;
        httplib::Client server(rest.substr(0, colon), std::stoi(rest.substr(colon + 1, slash - colon - 1)));
        server.set_connection_timeout(5);
        server.set_read_timeout(10);
        httplib::Headers headers;
        if (request.HasHeader("SOAPAction")) headers.emplace("SOAPAction", request.Header("SOAPAction"));
        auto answer = server.Post(rest.substr(slash), headers, request.body, request.Header("Content-Type"));
        // Only the lack of any HTTP answer becomes a 502. An error status from the server is still
        // an answer and passes back with its body.
        if (!answer) return refused;
        return ScriptedReply::Xml(answer->body, answer->status);
    }

    ScriptedServer m_server;
};

TEST(HttpProxy, EveryCallOfAClientGoesThroughTheProxyNamedByHttpProxy) {
    auto server = ServerProcess::StartReferenceServer();
    ASSERT_TRUE(server);
    RecordingProxy proxy;
    ASSERT_TRUE(proxy.Start());

    ScopedEnvironment environment;
    environment.UseRuntimeDefaults();
    std::vector<std::string> env = ClientSanitizerSettings(ECHOCORE_LSAN_SUPPRESSIONS);
    // The other spellings are emptied so that http_proxy alone decides the route. A no_proxy
    // covering the server's host would let calls go direct.
    env.insert(env.end(), {"http_proxy=" + proxy.Url(), "HTTP_PROXY=", "no_proxy=", "NO_PROXY="});
    ProgramResult run = RunProgram(ECHOCORE_PROGRAM, {"echocore", server->host(), server->port()}, env);
    ASSERT_EQ(run.exitCode, 0) << run.err;

    std::size_t successes = 0;
    for (std::size_t at = run.out.find("successful\n"); at != std::string::npos;
         at = run.out.find("successful\n", at + 1))
        ++successes;
    EXPECT_EQ(run.out.find("failed"), std::string::npos) << run.out;

    const std::string endpoint = "http://" + server->host() + ":" + server->port() + "/velt/baseDL";
    std::vector<RecordedRequest> passed = proxy.Passed();
    // A call that went round the proxy would make the first count smaller, and a repeated request
    // would make it larger.
    EXPECT_EQ(passed.size(), successes) << "one request per successful call, each through the proxy";
    // Without this floor, a run that printed no verdicts and sent nothing would pass as zero equal
    // to zero.
    EXPECT_GE(successes, 14u) << "a verdict for each of the fourteen operations: " << run.out;
    for (const RecordedRequest& request : passed) {
        EXPECT_EQ(request.method, "POST");
        EXPECT_EQ(request.target, endpoint);
        EXPECT_TRUE(request.HasHeader("SOAPAction"));
        EXPECT_NE(request.body.find("Envelope"), std::string::npos);
    }
}

}  // namespace
}  // namespace velt::test
