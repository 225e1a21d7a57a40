// The flat binding's entry point: refusals, the table it hands out, and a whole operation
// through the table's entries.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include <velt/FlatBinding.h>
#include "ScriptedCallTest.h"

namespace velt::test {
namespace {

// A caller of the flat binding holds a FlatCall, which pairs an instance with a function table,
// and passes that instance as the first argument of the table functions it calls. The first two
// tests invoke nothing, so the servers named in their URLs need not exist. The last one runs
// against a scripted server: it initializes the call, describes the operation, invokes it, checks
// the reply message, and only then reads elements and uninitializes.
TEST(GetStubObject, RefusesUnusableProtocolsAndUrls) {
    EXPECT_EQ(GetStubObject(static_cast<VELT_PROTOCOL_TYPE>(0), "http://127.0.0.1/velt/cgroupB"), nullptr);
    EXPECT_EQ(GetStubObject(static_cast<VELT_PROTOCOL_TYPE>(2), "http://127.0.0.1/velt/cgroupB"), nullptr);
    // The cast gives the braced list one element type; a bare nullptr beside string literals would
    // not compile.
    for (const char* url : {static_cast<const char*>(nullptr), "", "ftp://127.0.0.1/x", "http://", "no url"}) {
        EXPECT_EQ(GetStubObject(PROTOCOL_HTTP, url), nullptr) << (url ? url : "null");
    }
}

TEST(GetStubObject, HandsOutTheFilledCallTable) {
    FlatCall* flat = GetStubObject(PROTOCOL_HTTP, "http://127.0.0.1:1/velt/cgroupB");
    ASSERT_NE(flat, nullptr);
    ASSERT_NE(flat->instance, nullptr);
    EXPECT_EQ(flat->table, &CallBase::ms_VFtable);
    EXPECT_TRUE(CallBase::bInitialized);
    // Viewing the table as an array of pointers catches an entry left unfilled without naming it
    // here. This holds only while CallFunctions consists of nothing but pointers.
    const auto* entries = reinterpret_cast<void* const*>(flat->table);
    for (size_t k = 0; k < sizeof(CallFunctions) / sizeof(void*); ++k) EXPECT_NE(entries[k], nullptr) << k;
    EXPECT_EQ(flat->table->Initialize, &CallBase::s_InitializeCall);
    // Each call to it makes a call object of its own.
    FlatCall* other = GetStubObject(PROTOCOL_HTTP, "http://127.0.0.1:1/velt/cgroupB");
    ASSERT_NE(other, nullptr);
    EXPECT_NE(other->instance, flat->instance);
}

using GetStubObjectCallTest = ScriptedCallTest;

TEST_F(GetStubObjectCallTest, RunsAnOperationThroughTheTable) {
    m_server.SetFallback(ScriptedReply::Xml(Response(
        "echoStructAsSimpleTypes",
        "<outputString xsi:type=\"xsd:string\">text</outputString><outputInteger xsi:type=\"xsd:int\">5</outputInteger>"
        "<outputFloat xsi:type=\"xsd:float\">1.5</outputFloat>")));
    FlatCall* flat = GetStubObject(PROTOCOL_HTTP, m_server.Url("/velt/cgroupB").c_str());
    ASSERT_NE(flat, nullptr);
    const CallFunctions& table = *flat->table;
    void* call = flat->instance;

    ASSERT_EQ(table.Initialize(call, PROVIDER_FLAT_ENCODED, 0), 0);
    EXPECT_EQ(table.SetTransportProperty(call, TRANSPORT_SOAP_ACTION, "cgroupB#echoStructAsSimpleTypes"), 0);
    table.SetSOAPVersion(call, SOAP_V11);
    table.SetOperation(call, "echoStructAsSimpleTypes", kOperationsNs);
    // Handed over by address, so it has to stay in scope until Invoke has returned.
    int32_t value = 7;
    table.AddParameter(call, &value, "inputInteger", SCHEMA_INT);
    ASSERT_EQ(table.Invoke(call), 0);
    ASSERT_EQ(table.CheckMessage(call, "echoStructAsSimpleTypesResponse", kOperationsNs), 0);
    // The results are read in the reverse of their order in the reply, so lookup has to go by name
    // and not by position.
    EXPECT_FLOAT_EQ(table.GetElementAsFloat(call, "outputFloat", nullptr), 1.5f);
    EXPECT_EQ(table.GetElementAsInt(call, "outputInteger", nullptr), 5);
    char* text = table.GetElementAsString(call, "outputString", nullptr);
    // The string is compared only after this, since it belongs to the caller and must outlive the
    // call's data.
    EXPECT_EQ(table.UnInitialize(call), 0);
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, "text");
    std::free(text);

    const auto requests = m_server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].target, "/velt/cgroupB");
    EXPECT_EQ(requests[0].Header("SOAPAction"), "\"cgroupB#echoStructAsSimpleTypes\"");
}

}  // namespace
}  // namespace velt::test
