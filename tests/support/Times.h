// Calendar times for the tests of dateTime values, built and compared field by field.
#pragma once

#include <array>
#include <ctime>

namespace velt::test {

// A moment in UTC (month 1 to 12) with all nine fields filled as a reader fills them:
// weekday and day of the year computed, no daylight saving.
std::tm UtcTime(int year, int month, int day, int hour = 0, int minute = 0, int second = 0);

// The nine fields in order, so that comparing two times shows which field differs.
std::array<int, 9> TimeFields(const std::tm& time);

}  // namespace velt::test
