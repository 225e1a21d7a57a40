/*
 * Builds UTC calendar times by a round trip through time_t, and lays their fields out for
 * comparison.
 */
#include "Times.h"

namespace velt::test {

std::tm UtcTime(int year, int month, int day, int hour, int minute, int second) {
    std::tm fields{};
    fields.tm_year = year - 1900;
    fields.tm_mon = month - 1;
    fields.tm_mday = day;
    fields.tm_hour = hour;
    fields.tm_min = minute;
    fields.tm_sec = second;
    // timegm() ignores the local time zone; converting back fills in the rest: 1 March 2024 gets
    // tm_yday 60 and tm_wday 5.
    const std::time_t moment = timegm(&fields);
    std::tm filled{};
    gmtime_r(&moment, &filled);
    return filled;
}

std::array<int, 9> TimeFields(const std::tm& time) {
    return {time.tm_year, time.tm_mon,  time.tm_mday, time.tm_hour, time.tm_min,
            time.tm_sec,  time.tm_wday, time.tm_yday, time.tm_isdst};
}

}  // namespace velt::test
