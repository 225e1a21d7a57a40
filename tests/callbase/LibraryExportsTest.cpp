// The runtime library exports its interface and nothing else: Call, CallBase with its
// adapters and table, GetStubObject, and the type information of the interface classes.
#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>

#include <velt/CallOperations.h>
#include "ChildProcess.h"

namespace velt::test {
namespace {

// The name of each dynamic symbol the library defines, without its parameter list.
std::set<std::string> ExportedNames() {
    ProgramResult nm = RunProgram(VELT_NM, {"nm", "-DC", "--defined-only", VELT_LIBRARY});
    EXPECT_EQ(nm.exitCode, 0) << nm.err;
    std::set<std::string> names;
    std::istringstream lines(nm.out);
    for (std::string line; std::getline(lines, line);) {
        // "<address> <kind> <name>"
        std::size_t kind = line.find(' ');
        if (kind == std::string::npos || kind + 3 > line.size()) continue;
        std::string name = line.substr(kind + 3);
        std::size_t parameters = name.find('(');
        if (parameters != std::string::npos && name.rfind("typeinfo", 0) != 0 && name.rfind("vtable", 0) != 0)
            name.erase(parameters);
        names.insert(name);
    }
    return names;
}

std::set<std::string> Interface() {
    std::set<std::string> names{
        "GetStubObject",
        "Call::Call",
        "Call::~Call",
        "Call::operator=",
        "Call::LastFailureReason",
        "Call::CopyState",
        "Call::DropState",
        "CallBase::CallBase",
        "CallBase::operator=",
        "CallBase::s_Initialize",
        "CallBase::ms_VFtable",
        "CallBase::bInitialized",
        "vtable for Call",
        "vtable for CallBase",
        "typeinfo for Call",
        "typeinfo name for Call",
        "typeinfo for CallBase",
        "typeinfo name for CallBase",
        "typeinfo for MessageReader",
        "typeinfo name for MessageReader",
        "typeinfo for MessageWriter",
        "typeinfo name for MessageWriter",
    };
#define VELT_INTERFACE_NAMES(Result, Name, Adapter, Params, Args) \
    names.insert("Call::" #Name);                                 \
    names.insert("CallBase::" #Adapter);
    VELT_CALL_OPERATIONS(VELT_INTERFACE_NAMES)
#undef VELT_INTERFACE_NAMES
    return names;
}

// Emitted wherever the compiler needs them; part of the interface when they are. The
// address sanitizer adds an indicator beside each exported global.
const std::set<std::string> kMayAppear{"vtable for MessageReader", "vtable for MessageWriter",
                                       "__odr_asan._ZN8CallBase10ms_VFtableE",
                                       "__odr_asan._ZN8CallBase12bInitializedE"};

TEST(LibraryExports, AreTheInterfaceAndNothingElse) {
    std::set<std::string> exported = ExportedNames();
    ASSERT_FALSE(exported.empty());
    std::set<std::string> expected = Interface();
    for (const std::string& name : exported)
        EXPECT_TRUE(expected.count(name) || kMayAppear.count(name)) << "exported but not interface: " << name;
    for (const std::string& name : expected)
        EXPECT_TRUE(exported.count(name)) << "interface but not exported: " << name;
}

}  // namespace
}  // namespace velt::test
