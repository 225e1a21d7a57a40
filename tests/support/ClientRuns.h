// What the three client programs have in common when tests run them.
#pragma once

#include <string>
#include <vector>

namespace velt::test {

// The two lines every client prints first, `program` being its argv[0].
std::string ExpectedHeader(const std::string& program, const std::string& host, const std::string& port);

// Settings for a client run under the sanitizers (harmless without them): the call table
// that a program and the runtime library both carry on purpose, and the allocations its
// driver keeps until it ends, listed in the file `leakSuppressions`. Sanitizer options the
// test itself runs with are kept.
std::vector<std::string> ClientSanitizerSettings(const std::string& leakSuppressions);

}  // namespace velt::test
