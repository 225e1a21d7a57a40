// Text as XML 1.0 carries it.
#pragma once

#include <string>
#include <string_view>

namespace velt {

// Appends `text` escaped for element content, or for a double-quoted attribute value.
// False, with nothing appended, when the text is not UTF-8 or holds a character that
// XML 1.0 cannot carry (control characters other than tab, line feed, carriage return).
bool AppendEscaped(std::string& out, std::string_view text, bool attribute);

}  // namespace velt
