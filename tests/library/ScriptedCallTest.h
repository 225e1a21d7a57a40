// A Call pointed at a scripted loopback server, and the envelopes the tests script.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include <velt/Call.h>
#include "Envelopes.h"
#include "ScopedEnvironment.h"
#include "ScriptedServer.h"

namespace velt::test {

inline constexpr const char* kOperationsNs = "http://soapinterop.org/";
inline constexpr const char* kTypesNs = "http://soapinterop.org/xsd";

// The reply envelope of `operation` whose response wrapper holds `results`.
inline std::string Response(const std::string& operation, const std::string& results) {
    return ResponseEnvelope(operation + "Response", results);
}

inline std::string Fault() { return FaultEnvelope(); }

class ScriptedCallTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_environment.BypassProxies();
        m_environment.UseRuntimeDefaults();
        ASSERT_TRUE(m_server.Start());
        m_server.SetFallback(ScriptedReply::Xml(Response("echoString", "<echoStringReturn>echo</echoStringReturn>")));
        ASSERT_EQ(m_call.SetProtocol(PROTOCOL_HTTP), 0);
        ASSERT_EQ(m_call.SetEndpointURI(m_server.Url("/velt/baseDL").c_str()), 0);
    }
    void TearDown() override { m_server.Stop(); }

    // Initialize to Invoke of echoString with `text` on `call`; Invoke's result.
    static int32_t InvokeEchoString(Call& call, const char* text, PROVIDERTYPE style = PROVIDER_OBJECT_LITERAL) {
        if (call.Initialize(style, 0) != 0) return -1;
        call.SetTransportProperty(TRANSPORT_SOAP_ACTION, "baseDL#echoString");
        call.SetSOAPVersion(SOAP_V11);
        call.SetOperation("echoString", kOperationsNs);
        char* value = const_cast<char*>(text);
        call.AddParameter(&value, "inputString", SCHEMA_STRING);
        return call.Invoke();
    }

    // A whole echoString operation on `call`: the string read back (empty when it failed).
    static std::string EchoString(Call& call, const char* text) {
        std::string result;
        if (InvokeEchoString(call, text) == 0 && call.CheckMessage("echoStringResponse", kOperationsNs) == 0) {
            char* returned = call.GetElementAsString("echoStringReturn", nullptr);
            if (returned != nullptr) result = returned;
            std::free(returned);
        }
        call.UnInitialize();
        return result;
    }

    ScopedEnvironment m_environment;
    ScriptedServer m_server;
    Call m_call;
};

}  // namespace velt::test
