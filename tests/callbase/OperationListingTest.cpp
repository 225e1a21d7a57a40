// The sixty operations written out in CallOperations.h: the same declarations, in the same
// order, as VELT_CALL_OPERATIONS makes.
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include <velt/CallOperations.h>

namespace {

// One spelling of a declaration: single spaces, none around parentheses and commas,
// `T* name` for pointers.
std::string Normalized(const std::string& text) {
    // Works in one pass: a run of whitespace only sets a flag, and the next visible character
    // decides whether one space is written for it.
    std::string out;
    bool space = false;
    for (char c : text) {
        if (std::isspace(static_cast<unsigned char>(c))) {
            space = true;
            continue;
        }
        const bool tight = std::strchr("(),*", c) != nullptr;
        // For example, "( char *name , int n )" becomes "(char* name,int n)".
        if (space && !out.empty() && !tight && !std::strchr("(,", out.back())) out += ' ';
        space = false;
        out += c;
        // Makes "T *name" and "T* name" come out alike; a following comma, closing parenthesis or
        // second star drops the pending space again.
        if (c == '*') space = true;
    }
    return out;
}

std::vector<std::string> FromXMacro() {
    std::vector<std::string> declarations;
// The stringizing operator takes each argument as written, and the adjacent literals join into one
// declaration.
#define VELT_DECLARATION(Result, Name, Adapter, Params, Args) \
    declarations.push_back(Normalized(#Result " CallBase::" #Name #Params));
    VELT_CALL_OPERATIONS(VELT_DECLARATION)
#undef VELT_DECLARATION
    return declarations;
}

// Takes the text after the command to the end of its line, so a declaration has to fit on one
// line. A header that cannot be opened gives an empty list, which the size check reports.
std::vector<std::string> FromListing() {
    std::ifstream header(VELT_CALL_OPERATIONS_HEADER);
    std::vector<std::string> declarations;
    const std::string command = "\\fn ";
    for (std::string line; std::getline(header, line);) {
        const size_t at = line.find(command);
        if (at != std::string::npos) declarations.push_back(Normalized(line.substr(at + command.size())));
    }
    return declarations;
}

TEST(OperationListing, WritesOutEveryOperationOfTheXMacroInOrder) {
    const std::vector<std::string> expected = FromXMacro();
    const std::vector<std::string> listed = FromListing();
    // Pins the number of operations; the size check after it keeps listed[entry] in range.
    ASSERT_EQ(expected.size(), 60u);
    ASSERT_EQ(listed.size(), expected.size()) << "operations written out in " VELT_CALL_OPERATIONS_HEADER;
    for (size_t entry = 0; entry < expected.size(); ++entry)
        EXPECT_EQ(listed[entry], expected[entry]) << "entry " << entry;
}

}  // namespace
