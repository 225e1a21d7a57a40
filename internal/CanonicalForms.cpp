/*
 * Each reader takes the text of one simple type, checks its whole grammar and either writes the
 * value back in one form or returns nullopt; nothing is repaired or half accepted. CanonicalText
 * is the way in: it picks the reader, and trims the text first for the numbers and dateTime, whose
 * readers accept no white space themselves. Binary values go to the shared coding functions and
 * booleans to libxml2. The dateTime reader goes from calendar date to a count of minutes and back,
 * which lets an offset carry across days, months and years.
 */
#include "CanonicalForms.h"

#include "BinaryCoding.h"
#include "SoapNamespaces.h"

#include <libxml/parser.h>
#include <libxml/xmlschemastypes.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <mutex>

namespace velt {
namespace {

bool IsXmlSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Trims the ends only. White space inside the text stays, and the readers then refuse it as a
// character outside their grammar, so "1 2" is no int. Text of nothing but white space becomes
// empty, which they refuse too.
std::string_view Collapsed(std::string_view text) {
    while (!text.empty() && IsXmlSpace(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsXmlSpace(text.back())) text.remove_suffix(1);
    return text;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

std::optional<std::string> CanonicalInt(std::string_view text) {
    std::string_view digits = text;
    if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) digits.remove_prefix(1);
    if (digits.empty()) return std::nullopt;
    // Checking what follows the first sign also stops "+-5", which would otherwise reach
    // from_chars as "-5" once the plus is gone.
    for (char c : digits) {
        if (!IsDigit(c)) return std::nullopt;
    }
    if (text.front() == '+') text.remove_prefix(1);  // from_chars takes no plus sign
    std::int32_t value = 0;
    // The 32-bit target sets the range: "2147483648" comes back as an out-of-range error and is
    // refused, while "-007" gives -7 and "-0" gives 0.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return std::to_string(value);
}

// The xsd:float grammar: from_chars alone would also take "inf", "0x1p3" and the like.
bool IsFloatForm(std::string_view text) {
    // Walks the text once with a single cursor: optional sign, digits, optional point and digits,
    // optional exponent. The text conforms only if the cursor ends at its end.
    std::size_t at = 0;
    const auto digits = [&] {
        const std::size_t start = at;
        while (at < text.size() && IsDigit(text[at])) ++at;
        return at - start;
    };
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) ++at;
    std::size_t mantissa = digits();
    if (at < text.size() && text[at] == '.') {
        ++at;
        mantissa += digits();
    }
    // Digits on either side of the point are enough, so "5." and ".5" pass, but "." and "+" do
    // not.
    if (mantissa == 0) return false;
    if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
        ++at;
        if (at < text.size() && (text[at] == '+' || text[at] == '-')) ++at;
        if (digits() == 0) return false;
    }
    return at == text.size();
}

std::optional<std::string> CanonicalFloat(std::string_view text) {
    // These three spellings are matched exactly, before the grammar, which knows no letters but
    // the exponent's. "+INF" and "inf" therefore fail.
    if (text == "INF" || text == "-INF" || text == "NaN") return std::string(text);
    if (!IsFloatForm(text)) return std::nullopt;
    if (text.front() == '+') text.remove_prefix(1);
    float value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Out of range: beyond the largest float, or so small that it would silently become zero.
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    char buffer[64];
    // Without a format or precision, to_chars writes the shortest text that reads back to the same
    // float: "1.50" becomes "1.5" and "100000" becomes "1e+05". It adds no terminating null, hence
    // the string built from the end pointer.
    const auto written = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, written.ptr);
}

// xsd:decimal: no plus sign, no leading zeros but the one before the point, no trailing
// fraction zeros, no point when integral, and "0" for every zero. Written here because
// libxml2's canonical decimal loses zeros inside the number.
std::optional<std::string> CanonicalDecimal(std::string_view text) {
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    const std::size_t point = text.find('.');
    std::string_view whole = text.substr(0, point);
    // Only the first point splits the number; a second one lands in the fraction and fails the
    // digit check below.
    std::string_view fraction = point == std::string_view::npos ? std::string_view() : text.substr(point + 1);
    if (whole.empty() && fraction.empty()) return std::nullopt;
    for (std::string_view digits : {whole, fraction}) {
        for (char c : digits) {
            if (!IsDigit(c)) return std::nullopt;
        }
    }
    while (!whole.empty() && whole.front() == '0') whole.remove_prefix(1);
    while (!fraction.empty() && fraction.back() == '0') fraction.remove_suffix(1);
    // Comes before the sign is written, so "-0.00" gives "0" and not "-0". With "-.50" the
    // fraction is still "5" here, and the result is "-0.5".
    if (whole.empty() && fraction.empty()) return "0";
    std::string out = negative ? "-" : "";
    out += whole.empty() ? "0" : whole;
    if (!fraction.empty()) out.append(".").append(fraction);
    return out;
}

// libxml2 parses these types and gives their canonical text.
std::optional<std::string> CanonicalBySchemaLibrary(SimpleType type, std::string_view text) {
    static std::once_flag initialized;
    // The parser's globals first: velt-interop, unlike the server, sets them up nowhere else.
    std::call_once(initialized, [] {
        xmlInitParser();
        xmlSchemaInitTypes();
    });
    xmlSchemaTypePtr schemaType = xmlSchemaGetPredefinedType(reinterpret_cast<const xmlChar*>(SchemaTypeName(type)),
                                                             reinterpret_cast<const xmlChar*>(kSchemaNs));
    if (!schemaType) return std::nullopt;
    const std::string value(text);
    // The library reads up to the first null character, so without this check a value followed by
    // a null and more text would be judged by its first part alone.
    if (value.find('\0') != std::string::npos) return std::nullopt;
    xmlSchemaValPtr parsed = nullptr;
    const int invalid =
        xmlSchemaValPredefTypeNode(schemaType, reinterpret_cast<const xmlChar*>(value.c_str()), &parsed, nullptr);
    // Takes ownership before the checks, so the parsed value is freed on every return below. The
    // canonical text is a separate allocation, copied into result and then released with xmlFree.
    std::unique_ptr<xmlSchemaVal, decltype(&xmlSchemaFreeValue)> owned(parsed, xmlSchemaFreeValue);
    const xmlChar* canonical = nullptr;
    if (invalid != 0 || !parsed || xmlSchemaGetCanonValue(parsed, &canonical) != 0 || !canonical) return std::nullopt;
    std::string result(reinterpret_cast<const char*>(canonical));
    xmlFree(const_cast<xmlChar*>(canonical));
    return result;
}

// Reads exactly count digits at text[at].
bool ReadDigits(std::string_view text, std::size_t& at, std::size_t count, std::int64_t& value) {
    // Needs at to be no greater than text.size(), or the unsigned subtraction would wrap. On
    // failure at stays where it was, though value may already have changed.
    if (text.size() - at < count) return false;
    value = 0;
    for (std::size_t i = 0; i < count; ++i) {
        if (!IsDigit(text[at + i])) return false;
        value = value * 10 + (text[at + i] - '0');
    }
    at += count;
    return true;
}

bool Expect(std::string_view text, std::size_t& at, char c) {
    if (at >= text.size() || text[at] != c) return false;
    ++at;
    return true;
}

bool IsLeapYear(std::int64_t year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// month must be 1 to 12, since it indexes the table; the caller tests that first in the same
// condition.
std::int64_t DaysInMonth(std::int64_t year, std::int64_t month) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

// Days since 1970-01-01 of a proleptic Gregorian date, and back (H. Hinnant's algorithms).
std::int64_t DaysFromCivil(std::int64_t y, std::int64_t m, std::int64_t d) {
    // Counts years from March, so that a leap day is the last day of its year and shifts no other
    // month. January and February belong to the year before: 1970-01-01 becomes year 1969, day
    // 306, and the result is 0.
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const std::int64_t yoe = y - era * 400;
    const std::int64_t doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

void CivilFromDays(std::int64_t z, std::int64_t& y, std::int64_t& m, std::int64_t& d) {
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const std::int64_t doe = z - era * 146097;
    // Takes out the leap days before dividing by 365, which gives the year within the 400-year
    // era. For day 0, doe is 135080 and yoe 369, in era 4; January then adds one, giving 1970.
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const std::int64_t mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    y = yoe + era * 400 + (m <= 2);
}

// Years 0001 to 999999999, before and after the offset is applied, so that every echo is
// itself a dateTime this reads; the year before 0001 has no form in XML Schema 1.0.
std::optional<std::string> CanonicalDateTime(std::string_view text) {
    constexpr std::size_t kMaxYearDigits = 9;
    constexpr std::int64_t kMaxYear = 999999999;
    std::size_t at = 0;
    std::size_t yearDigits = 0;
    while (yearDigits < text.size() && IsDigit(text[yearDigits])) ++yearDigits;
    // A sign is not a digit, so a negative year stops here with no digits counted. Nine digits at
    // most also keep the minute arithmetic below far from overflowing 64 bits.
    if (yearDigits < 4 || yearDigits > kMaxYearDigits || (yearDigits > 4 && text[0] == '0')) return std::nullopt;
    std::int64_t year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    if (!ReadDigits(text, at, yearDigits, year) || year == 0 || !Expect(text, at, '-') ||
        !ReadDigits(text, at, 2, month) || !Expect(text, at, '-') || !ReadDigits(text, at, 2, day) ||
        !Expect(text, at, 'T') || !ReadDigits(text, at, 2, hour) || !Expect(text, at, ':') ||
        !ReadDigits(text, at, 2, minute) || !Expect(text, at, ':') || !ReadDigits(text, at, 2, second))
        return std::nullopt;
    // Kept as text, so that no precision is lost however many digits there are. An offset is in
    // whole minutes and never changes it. A fraction of zeros alone ends up empty and is left out.
    std::string fraction;
    if (at < text.size() && text[at] == '.') {
        const std::size_t start = ++at;
        while (at < text.size() && IsDigit(text[at])) ++at;
        if (at == start) return std::nullopt;
        fraction = std::string(text.substr(start, at - start));
        while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
    }
    std::int64_t offsetMinutes = 0;
    if (at < text.size() && text[at] == 'Z') {
        ++at;
    } else if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
        const bool negative = text[at++] == '-';
        std::int64_t offsetHours = 0, offsetRest = 0;
        if (!ReadDigits(text, at, 2, offsetHours) || !Expect(text, at, ':') || !ReadDigits(text, at, 2, offsetRest) ||
            offsetRest > 59 || offsetHours * 60 + offsetRest > 14 * 60)
            return std::nullopt;
        offsetMinutes = (negative ? -1 : 1) * (offsetHours * 60 + offsetRest);
    }
    if (at != text.size()) return std::nullopt;
    // The month is tested before DaysInMonth uses it. A leap second, written as 60, is refused.
    if (month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month) || minute > 59 || second > 59)
        return std::nullopt;
    // Hour 24 is allowed only as the very end of a day; the minute count then carries it over, so
    // 2024-12-31T24:00:00 becomes 2025-01-01T00:00:00Z.
    if (hour > 24 || (hour == 24 && (minute != 0 || second != 0 || !fraction.empty()))) return std::nullopt;

    std::int64_t minutes = DaysFromCivil(year, month, day) * 1440 + hour * 60 + minute - offsetMinutes;
    // Division truncates toward zero, so times before 1970 are rounded down by hand.
    // 1970-01-01T00:30:00+01:00 gives -30 minutes: days is -1, and the 1410 minutes left read
    // 23:30 on 1969-12-31.
    const std::int64_t days = minutes >= 0 ? minutes / 1440 : -((-minutes + 1439) / 1440);
    minutes -= days * 1440;
    CivilFromDays(days, year, month, day);
    // The offset or hour 24 can move a date past either end: 0001-01-01T00:00:00+01:00 falls in
    // year 0 and is refused.
    if (year < 1 || year > kMaxYear) return std::nullopt;
    char buffer[160];
    std::snprintf(buffer, sizeof buffer, "%04lld-%02lld-%02lldT%02lld:%02lld:%02lld", static_cast<long long>(year),
                  static_cast<long long>(month), static_cast<long long>(day), static_cast<long long>(minutes / 60),
                  static_cast<long long>(minutes % 60), static_cast<long long>(second));
    std::string out = buffer;
    if (!fraction.empty()) out += '.' + fraction;
    return out + 'Z';
}

}  // namespace

// CanonicalBySchemaLibrary looks types up by these names, so they must match the schema's spelling
// exactly. The last case leaves the switch for the final return, which gives every path a result.
const char* SchemaTypeName(SimpleType type) {
    switch (type) {
        case SimpleType::String:
            return "string";
        case SimpleType::Int:
            return "int";
        case SimpleType::Float:
            return "float";
        case SimpleType::Decimal:
            return "decimal";
        case SimpleType::Boolean:
            return "boolean";
        case SimpleType::DateTime:
            return "dateTime";
        case SimpleType::Base64Binary:
            return "base64Binary";
        case SimpleType::HexBinary:
            break;
    }
    return "hexBinary";
}

std::optional<std::string> CanonicalText(SimpleType type, std::string_view text) {
    switch (type) {
        case SimpleType::String:
            return std::string(text);
        case SimpleType::Int:
            return CanonicalInt(Collapsed(text));
        case SimpleType::Float:
            return CanonicalFloat(Collapsed(text));
        case SimpleType::Decimal:
            return CanonicalDecimal(Collapsed(text));
        case SimpleType::DateTime:
            return CanonicalDateTime(Collapsed(text));
        // Passed on untrimmed, as both binary readers deal with white space themselves.
        case SimpleType::Base64Binary:
            return CanonicalBase64(text);
        case SimpleType::HexBinary:
            return velt::CanonicalHex(text);
        case SimpleType::Boolean:
            break;
    }
    return CanonicalBySchemaLibrary(type, text);
}

}  // namespace velt
