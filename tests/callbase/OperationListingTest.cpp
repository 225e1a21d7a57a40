// The sixty operations written out in CallOperations.h: the same declarations, in the same
// order, as VELT_CALL_OPERATIONS makes.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include <velt/CallOperations.h>

namespace {

// One spelling of a declaration: single spaces, `T* name` for pointers.
std::string Normalized(std::string text) {
    text = std::regex_replace(text, std::regex("\\s+"), " ");
    text = std::regex_replace(text, std::regex(" ?\\* ?"), "* ");
    text = std::regex_replace(text, std::regex(" ?([(),]) ?"), "$1");
    return std::regex_replace(text, std::regex("^ | $"), "");
}

std::vector<std::string> FromXMacro() {
    std::vector<std::string> declarations;
#define VELT_DECLARATION(Result, Name, Adapter, Params, Args) \
    declarations.push_back(Normalized(#Result " CallBase::" #Name #Params));
    VELT_CALL_OPERATIONS(VELT_DECLARATION)
#undef VELT_DECLARATION
    return declarations;
}

std::vector<std::string> FromListing() {
    std::ifstream header(VELT_CALL_OPERATIONS_HEADER);
    std::vector<std::string> declarations;
    const std::regex fn("\\\\fn (.*)$");
    std::smatch match;
    for (std::string line; std::getline(header, line);)
        if (std::regex_search(line, match, fn)) declarations.push_back(Normalized(match[1]));
    return declarations;
}

TEST(OperationListing, WritesOutEveryOperationOfTheXMacroInOrder) {
    const std::vector<std::string> expected = FromXMacro();
    const std::vector<std::string> listed = FromListing();
    ASSERT_EQ(expected.size(), 60u);
    ASSERT_EQ(listed.size(), expected.size()) << "operations written out in " VELT_CALL_OPERATIONS_HEADER;
    for (size_t entry = 0; entry < expected.size(); ++entry)
        EXPECT_EQ(listed[entry], expected[entry]) << "entry " << entry;
}

}  // namespace
