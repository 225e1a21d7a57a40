#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <type_traits>

#include "message/LexicalForms.h"

namespace velt {

std::string_view TrimXmlSpace(std::string_view text) {
    const char* space = " \t\r\n";
    size_t first = text.find_first_not_of(space);
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(space) - first + 1);
}

template <class Integer>
void WriteInteger(Integer value, std::string& out) {
    char buffer[24];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr);
}

template <class Integer>
bool ReadInteger(std::string_view text, Integer& value) {
    value = 0;
    text = TrimXmlSpace(text);
    // from_chars takes no plus sign, and would take a minus after ours.
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        if (!text.empty() && text.front() == '-') return false;
    }
    if (text.empty() || text.front() == '+' || (text.front() == '-' && text.size() == 1)) return false;
    if (std::is_unsigned_v<Integer> && text.front() == '-') {
        // "-0" is a valid unsigned form; any other negative is out of range.
        if (text.find_first_not_of('0', 1) != std::string_view::npos) return false;
        return true;
    }
    Integer parsed{};
    auto result = std::from_chars(text.data(), text.data() + text.size(), parsed);
    if (result.ec != std::errc() || result.ptr != text.data() + text.size()) return false;
    value = parsed;
    return true;
}

#define VELT_INTEGER_FORMS(Integer)                             \
    template void WriteInteger<Integer>(Integer, std::string&); \
    template bool ReadInteger<Integer>(std::string_view, Integer&);
VELT_INTEGER_FORMS(int8_t)
VELT_INTEGER_FORMS(uint8_t)
VELT_INTEGER_FORMS(int16_t)
VELT_INTEGER_FORMS(uint16_t)
VELT_INTEGER_FORMS(int32_t)
VELT_INTEGER_FORMS(uint32_t)
#undef VELT_INTEGER_FORMS

namespace {

template <class Real>
void WriteReal(Real value, std::string& out) {
    if (std::isnan(value)) {
        out += "NaN";
    } else if (std::isinf(value)) {
        out += value < 0 ? "-INF" : "INF";
    } else {
        char buffer[64];
        auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
        out.append(buffer, result.ptr);
    }
}

// Digits, one point, one exponent: what xsd:decimal (no exponent) and xsd:double allow.
// from_chars alone would also take "inf", "nan" and hex-free junk such as "1e".
bool IsRealForm(std::string_view text, bool exponentAllowed) {
    size_t i = 0, digits = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) ++digits;
    if (i < text.size() && text[i] == '.')
        for (++i; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) ++digits;
    if (digits == 0) return false;
    if (i < text.size() && exponentAllowed && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
        size_t exponentDigits = 0;
        for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) ++exponentDigits;
        if (exponentDigits == 0) return false;
    }
    return i == text.size();
}

// Whether a real form (checked by IsRealForm, no plus sign) is below 1 in magnitude: with
// its digits read as 0.ddd times ten to a power, whether that power is at most 0.
bool BelowOne(std::string_view text) {
    size_t i = text.front() == '-' ? 1 : 0;
    int64_t power = 0;
    bool significant = false;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        significant = significant || text[i] != '0';
        if (significant && power < 1'000'000'000) ++power;
    }
    if (i < text.size() && text[i] == '.') {
        for (++i; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
            if (significant) continue;
            if (text[i] != '0')
                significant = true;
            else if (power > -1'000'000'000)
                --power;
        }
    }
    int64_t exponent = 0;
    if (i < text.size()) {  // 'e' or 'E'
        ++i;
        bool negative = text[i] == '-';
        if (text[i] == '-' || text[i] == '+') ++i;
        for (; i < text.size(); ++i) exponent = std::min<int64_t>(exponent * 10 + (text[i] - '0'), 1'000'000'000'000);
        if (negative) exponent = -exponent;
    }
    return power + exponent <= 0;
}

template <class Real>
bool ReadReal(std::string_view text, Real& value, bool exponentAllowed) {
    value = 0;
    text = TrimXmlSpace(text);
    if (exponentAllowed) {
        if (text == "INF" || text == "+INF") return value = std::numeric_limits<Real>::infinity(), true;
        if (text == "-INF") return value = -std::numeric_limits<Real>::infinity(), true;
        if (text == "NaN") return value = std::numeric_limits<Real>::quiet_NaN(), true;
    }
    if (!IsRealForm(text, exponentAllowed)) return false;
    if (text.front() == '+') text.remove_prefix(1);
    Real parsed{};
    auto result = std::from_chars(text.data(), text.data() + text.size(), parsed);
    if (result.ptr != text.data() + text.size()) return false;
    if (result.ec == std::errc::result_out_of_range) {
        // Too small for the type: the nearest value is zero, of the written sign. Too large:
        // the type has no such value (infinity is written INF), so the text is refused.
        if (!BelowOne(text)) return false;
        value = text.front() == '-' ? -Real(0) : Real(0);
        return true;
    }
    if (result.ec != std::errc()) return false;
    value = parsed;
    return true;
}

}  // namespace

void WriteFloat(float value, std::string& out) { WriteReal(value, out); }
void WriteDouble(double value, std::string& out) { WriteReal(value, out); }
bool ReadFloat(std::string_view text, float& value) { return ReadReal(text, value, true); }
bool ReadDouble(std::string_view text, double& value) { return ReadReal(text, value, true); }

bool WriteDecimal(double value, std::string& out) {
    if (!std::isfinite(value)) return false;
    // The shortest digits that read back to the same double, laid out in fixed notation:
    // up to 309 integer digits and some 330 fraction digits.
    char buffer[720];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    if (result.ec != std::errc()) return false;
    out.append(buffer, result.ptr);
    return true;
}

bool ReadDecimal(std::string_view text, double& value) { return ReadReal(text, value, false); }

void WriteBoolean(int32_t value, std::string& out) { out += value ? "true" : "false"; }

bool ReadBoolean(std::string_view text, int32_t& value) {
    text = TrimXmlSpace(text);
    value = text == "true" || text == "1";
    return value || text == "false" || text == "0";
}

}  // namespace velt
