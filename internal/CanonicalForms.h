// The canonical text of each XML Schema simple type the echo services carry: what an echo
// sends back for a value, so that a reply says what the server understood.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace velt {

// The XML Schema simple types the echo services carry.
enum class SimpleType { String, Int, Float, Decimal, Boolean, DateTime, Base64Binary, HexBinary };

// Local name of the type in the XML Schema namespace ("int", "base64Binary", ...).
const char* SchemaTypeName(SimpleType type);

// The value of text, written back in the one form the echo clients are held to: int without
// sign or leading zeros, float the shortest text that reads back to the same value (INF,
// -INF, NaN), decimal fixed point without a plus sign or redundant zeros ("0" for zero),
// boolean true/false, dateTime in UTC with Z (an offset applied, no zone taken as UTC,
// fractional seconds kept without trailing zeros; none that falls outside the years 0001 to
// 999999999 once in UTC, so that every echo is read again), base64 with padding and no white
// space, hexBinary upper case. A string is returned as it is. Nothing when text is not a
// value of the type.
std::optional<std::string> CanonicalText(SimpleType type, std::string_view text);

}  // namespace velt
