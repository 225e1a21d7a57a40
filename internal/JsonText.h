// A JSON string as the runtime's report lines and velt-interop's report.json write it.
#pragma once

#include <string>
#include <string_view>

namespace velt {

// Appends `text` as a quoted JSON string. The text is taken to be UTF-8 already; only what
// JSON reserves is escaped.
void AppendJsonString(std::string& out, std::string_view text);

}  // namespace velt
