// echocore and echonest carry the flat call table and export it from their dynamic
// symbol table, so that code loaded into them can reach every operation as a function.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <velt/CallOperations.h>
#include "ChildProcess.h"

namespace velt::test {
namespace {

std::vector<std::string> ExpectedExports() {
    std::vector<std::string> names{
        "CallBase::ms_VFtable",
        "CallBase::bInitialized",
        "CallBase::s_Initialize()",
        "CallBase::CallBase()",
        "CallBase::CallBase(CallBase const&)",
        "CallBase::operator=(CallBase const&)",
        "Call::Call(Call const&)",
        "Call::operator=(Call const&)",
    };
#define VELT_ADAPTER_NAME(Result, Name, Adapter, Params, Args) names.push_back("CallBase::" #Adapter "(");
    VELT_CALL_OPERATIONS(VELT_ADAPTER_NAME)
#undef VELT_ADAPTER_NAME
    return names;
}

class Exports : public testing::TestWithParam<const char*> {};

TEST_P(Exports, ListTheCallTableAndItsAdapters) {
    ProgramResult nm = RunProgram("/usr/bin/nm", {"nm", "-DC", "--defined-only", GetParam()});
    ASSERT_EQ(nm.exitCode, 0) << nm.err;
    for (const std::string& name : ExpectedExports()) EXPECT_NE(nm.out.find(name), std::string::npos) << name;
}

INSTANTIATE_TEST_SUITE_P(Programs, Exports, testing::Values(ECHOCORE_PROGRAM, ECHONEST_PROGRAM));

}  // namespace
}  // namespace velt::test
