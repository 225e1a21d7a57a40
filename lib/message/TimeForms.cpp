#include <cstdint>
#include <cstdio>

#include "message/LexicalForms.h"

namespace velt {
namespace {

constexpr int64_t kSecondsPerDay = 86400;

// A cursor over the text of one value; every Take* checks what it takes.
class Scanner {
public:
    explicit Scanner(std::string_view text) : m_text(text) {}

    bool AtEnd() const { return m_pos == m_text.size(); }
    bool Peek(char c) const { return m_pos < m_text.size() && m_text[m_pos] == c; }
    bool Take(char c) {
        if (!Peek(c)) return false;
        ++m_pos;
        return true;
    }
    // Exactly `count` digits.
    bool TakeDigits(int count, int& value) {
        value = 0;
        for (int i = 0; i < count; ++i, ++m_pos) {
            if (m_pos >= m_text.size() || m_text[m_pos] < '0' || m_text[m_pos] > '9') return false;
            value = value * 10 + (m_text[m_pos] - '0');
        }
        return true;
    }
    // One or more digits, at most 18 so that the value fits.
    bool TakeNumber(int64_t& value) {
        value = 0;
        size_t start = m_pos;
        for (; m_pos < m_text.size() && m_text[m_pos] >= '0' && m_text[m_pos] <= '9'; ++m_pos) {
            if (m_pos - start >= 18) return false;
            value = value * 10 + (m_text[m_pos] - '0');
        }
        return m_pos > start;
    }
    // A fraction after a point: one or more digits, dropped; `nonZero` tells whether it
    // held anything but zeros.
    bool SkipFraction(bool* nonZero = nullptr) {
        if (nonZero) *nonZero = false;
        if (!Take('.')) return true;
        size_t start = m_pos;
        for (; m_pos < m_text.size() && m_text[m_pos] >= '0' && m_text[m_pos] <= '9'; ++m_pos)
            if (nonZero && m_text[m_pos] != '0') *nonZero = true;
        return m_pos > start;
    }

private:
    std::string_view m_text;
    size_t m_pos = 0;
};

bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int DaysInMonth(int year, int month) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && IsLeapYear(year) ? 29 : days[month - 1];
}

bool TakeDate(Scanner& in, int& year, int& month, int& day) {
    return in.TakeDigits(4, year) && year >= 1 && in.Take('-') && in.TakeDigits(2, month) && month >= 1 &&
           month <= 12 && in.Take('-') && in.TakeDigits(2, day) && day >= 1 && day <= DaysInMonth(year, month);
}

// hh:mm:ss with an optional fraction; 24:00:00 (with no fraction but zeros) is the end of
// the day. A second of 60 is taken as 59 and reported as `leap`: whether it is a leap
// second depends on the zone.
bool TakeTimeOfDay(Scanner& in, int64_t& seconds, bool& leap) {
    int hour, minute, second;
    bool fraction;
    if (!in.TakeDigits(2, hour) || !in.Take(':') || !in.TakeDigits(2, minute) || !in.Take(':') ||
        !in.TakeDigits(2, second) || !in.SkipFraction(&fraction))
        return false;
    if (hour == 24 && minute == 0 && second == 0 && !fraction) return seconds = kSecondsPerDay, leap = false, true;
    leap = second == 60;
    if (leap) second = 59;
    if (hour > 23 || minute > 59 || second > 59) return false;
    seconds = hour * 3600 + minute * 60 + second;
    return true;
}

// A leap second is inserted at the end of a UTC day only: read as that day's last second,
// 23:59:59, so that it keeps its date.
bool LeapSecondFits(bool leap, int64_t utcSeconds) {
    return !leap || ((utcSeconds % kSecondsPerDay) + kSecondsPerDay) % kSecondsPerDay == kSecondsPerDay - 1;
}

// Z, +hh:mm, -hh:mm or nothing, then the end of the text: the offset east of UTC in seconds.
bool TakeZone(Scanner& in, int64_t& offset) {
    offset = 0;
    if (in.Take('Z')) return in.AtEnd();
    int sign = in.Take('+') ? 1 : in.Take('-') ? -1 : 0;
    if (sign == 0) return in.AtEnd();
    int hours, minutes;
    if (!in.TakeDigits(2, hours) || !in.Take(':') || !in.TakeDigits(2, minutes) || !in.AtEnd()) return false;
    if (minutes > 59 || hours > 14 || (hours == 14 && minutes > 0)) return false;
    offset = sign * (hours * 3600 + minutes * 60);
    return true;
}

// The UTC broken-down time of midnight of the date plus `seconds`, all nine fields set.
bool ToUtc(int year, int month, int day, int64_t seconds, tm& value) {
    tm midnight{};
    midnight.tm_year = year - 1900;
    midnight.tm_mon = month - 1;
    midnight.tm_mday = day;
    time_t when = timegm(&midnight) + static_cast<time_t>(seconds);
    tm result{};
    // Before year 1 there is no dateTime to write the value back as.
    if (!gmtime_r(&when, &result) || result.tm_year + 1900 < 1) return false;
    result.tm_isdst = 0;
    value = result;
    return true;
}

// The input normalised (fields out of range carried over), or false outside years 1..9999.
bool Normalised(const tm& input, tm& value) {
    tm copy = input;
    time_t when = timegm(&copy);
    if (!gmtime_r(&when, &value)) return false;
    return value.tm_year + 1900 >= 1 && value.tm_year + 1900 <= 9999;
}

void Append(std::string& out, const char* format, int a, int b, int c) {
    char buffer[32];
    int length = std::snprintf(buffer, sizeof buffer, format, a, b, c);
    out.append(buffer, static_cast<size_t>(length));
}

}  // namespace

bool WriteDateTime(const tm& input, std::string& out) {
    tm value;
    if (!Normalised(input, value)) return false;
    Append(out, "%04d-%02d-%02dT", value.tm_year + 1900, value.tm_mon + 1, value.tm_mday);
    Append(out, "%02d:%02d:%02dZ", value.tm_hour, value.tm_min, value.tm_sec);
    return true;
}

bool WriteDate(const tm& input, std::string& out) {
    tm value;
    if (!Normalised(input, value)) return false;
    Append(out, "%04d-%02d-%02d", value.tm_year + 1900, value.tm_mon + 1, value.tm_mday);
    return true;
}

bool WriteTime(const tm& input, std::string& out) {
    tm value;
    if (!Normalised(input, value)) return false;
    Append(out, "%02d:%02d:%02dZ", value.tm_hour, value.tm_min, value.tm_sec);
    return true;
}

bool ReadDateTime(std::string_view text, tm& value) {
    value = tm{};
    Scanner in(TrimXmlSpace(text));
    int year, month, day;
    int64_t seconds, offset;
    bool leap;
    return TakeDate(in, year, month, day) && in.Take('T') && TakeTimeOfDay(in, seconds, leap) && TakeZone(in, offset) &&
           LeapSecondFits(leap, seconds - offset) && ToUtc(year, month, day, seconds - offset, value);
}

bool ReadDate(std::string_view text, tm& value) {
    value = tm{};
    Scanner in(TrimXmlSpace(text));
    int year, month, day;
    int64_t offset;
    return TakeDate(in, year, month, day) && TakeZone(in, offset) && ToUtc(year, month, day, 0, value);
}

bool ReadTime(std::string_view text, tm& value) {
    value = tm{};
    Scanner in(TrimXmlSpace(text));
    int64_t seconds, offset;
    bool leap;
    if (!TakeTimeOfDay(in, seconds, leap) || !TakeZone(in, offset) || !LeapSecondFits(leap, seconds - offset))
        return false;
    int64_t utc = ((seconds - offset) % kSecondsPerDay + kSecondsPerDay) % kSecondsPerDay;
    return ToUtc(1970, 1, 1, utc, value);
}

void WriteDuration(int32_t seconds, std::string& out) {
    int64_t rest = seconds;
    if (rest < 0) out += '-', rest = -rest;
    out += 'P';
    if (rest >= kSecondsPerDay) out += std::to_string(rest / kSecondsPerDay) + 'D', rest %= kSecondsPerDay;
    if (rest == 0 && out.back() == 'D') return;
    out += 'T';
    if (rest >= 3600) out += std::to_string(rest / 3600) + 'H', rest %= 3600;
    if (rest >= 60) out += std::to_string(rest / 60) + 'M', rest %= 60;
    if (rest > 0 || out.back() == 'T') out += std::to_string(rest) + 'S';
}

bool ReadDuration(std::string_view text, int32_t& seconds) {
    seconds = 0;
    Scanner in(TrimXmlSpace(text));
    bool negative = in.Take('-');
    if (!in.Take('P')) return false;
    struct Unit {
        char designator;
        int64_t seconds;
    };
    static const Unit dateUnits[] = {{'Y', 365 * kSecondsPerDay}, {'M', 30 * kSecondsPerDay}, {'D', kSecondsPerDay}};
    static const Unit timeUnits[] = {{'H', 3600}, {'M', 60}, {'S', 1}};
    // A negative duration may reach one second further, to the most negative int32_t.
    const int64_t largest = negative ? -int64_t{INT32_MIN} : INT32_MAX;
    int64_t total = 0;
    int components = 0;
    auto takeUnits = [&](const Unit(&units)[3], bool timeOfDay) {
        size_t next = 0;
        int64_t number;
        while (!in.AtEnd() && !in.Peek('T')) {
            if (!in.TakeNumber(number)) return false;
            // Only seconds may have a fraction, which a count of seconds drops.
            bool fraction = in.Peek('.');
            if (fraction && (!timeOfDay || !in.SkipFraction())) return false;
            while (next < 3 && !in.Peek(units[next].designator)) ++next;
            if (next == 3 || !in.Take(units[next].designator)) return false;
            if (fraction && units[next].designator != 'S') return false;
            if (number > largest) return false;
            total += number * units[next].seconds;
            if (total > largest) return false;
            ++next, ++components;
        }
        return true;
    };
    if (!takeUnits(dateUnits, false)) return false;
    if (in.Take('T')) {
        int before = components;
        if (!takeUnits(timeUnits, true) || components == before) return false;
    }
    if (components == 0 || !in.AtEnd()) return false;
    seconds = static_cast<int32_t>(negative ? -total : total);
    return true;
}

}  // namespace velt
