// Running echonest as a tester runs it, and the output it must print.
#pragma once

#include <string>
#include <vector>

#include "ChildProcess.h"

namespace echonest {

inline const char* const kOperations[] = {"echoNestedArray", "echoNestedStruct", "echoSimpleTypesAsStruct",
                                          "echoStructAsSimpleTypes"};

// The two header lines, for argv[0] "echonest".
std::string Header(const std::string& host, const std::string& port);

// The four "invoking" lines, each followed by its verdict line from `verdicts`.
std::string ResultLines(const std::vector<std::string>& verdicts);

// echonest with `arguments` after its name, standard input at end of input.
velt::test::ProgramResult RunEchonest(const std::vector<std::string>& arguments, std::vector<std::string> env = {});

// Exit code 0, nothing on standard error, ended by itself.
void ExpectCleanEnd(const velt::test::ProgramResult& result);

}  // namespace echonest
