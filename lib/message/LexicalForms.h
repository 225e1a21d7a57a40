// Lexical forms of simple XML Schema values: text to write, text to read. Writers give the
// text unescaped; readers take the text as the parser delivered it (entities resolved) and
// accept surrounding white space wherever the type's white space is collapsed. A reader gives
// false for text that is not a valid form of the type or is out of its range.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>

namespace velt {

// XML white space: space, tab, carriage return, line feed.
std::string_view TrimXmlSpace(std::string_view text);

template <class Integer>
void WriteInteger(Integer value, std::string& out);
// Decimal digits with an optional sign, within the range of Integer.
template <class Integer>
bool ReadInteger(std::string_view text, Integer& value);

// Shortest text that reads back to the same value; INF, -INF, NaN. Reading rounds to the
// nearest value, so a text below the smallest subnormal reads as zero of its sign, and
// refuses a finite text beyond the largest finite value (the type has no such value).
void WriteFloat(float value, std::string& out);
void WriteDouble(double value, std::string& out);
bool ReadFloat(std::string_view text, float& value);
bool ReadDouble(std::string_view text, double& value);

// Fixed point, never an exponent; false for infinities and NaN, which have no decimal form.
bool WriteDecimal(double value, std::string& out);
bool ReadDecimal(std::string_view text, double& value);

void WriteBoolean(int32_t value, std::string& out);
bool ReadBoolean(std::string_view text, int32_t& value);

// Broken-down times are UTC. Reading fills all nine fields (day of week and of year
// computed, daylight flag 0); an offset is converted to UTC, no zone is taken as UTC. A leap
// second (23:59:60 in UTC) reads as 23:59:59 of its day; a value whose UTC form falls
// before year 1 is refused, as it could not be written back.
bool WriteDateTime(const tm& value, std::string& out);
bool ReadDateTime(std::string_view text, tm& value);
bool WriteDate(const tm& value, std::string& out);
// A date's zone is checked but does not move the day.
bool ReadDate(std::string_view text, tm& value);
bool WriteTime(const tm& value, std::string& out);
// The time of day on 1970-01-01, converted to UTC modulo one day.
bool ReadTime(std::string_view text, tm& value);

// xsd:duration as a count of seconds, the whole int32_t range; a year is read as 365 days
// and a month as 30.
void WriteDuration(int32_t seconds, std::string& out);
bool ReadDuration(std::string_view text, int32_t& seconds);

// Binary values are written by AppendBase64 and AppendHex (BinaryCoding.h). Reading takes
// base64 (white space skipped anywhere) or hex pairs of either case into a block from malloc,
// nullptr when it holds no bytes; false when text is not a value or the block cannot be had.
bool ReadBinary(std::string_view text, bool hex, unsigned char*& data, size_t& size);

}  // namespace velt
