// Comparing a text with a pattern in which "{n}" stands for any number, for what depends on
// the machine or the run (seconds, columns, byte counts).
#pragma once

#include <string>

namespace velt::test {

// `actual` is `pattern` with a number (digits and dots) wherever `pattern` has "{n}".
bool MatchesWithNumbers(const std::string& actual, const std::string& pattern);

}  // namespace velt::test
