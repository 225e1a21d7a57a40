// Text that goes into a failure reason. Reasons end up on one trace line and in one JSON
// string, and much of what they quote comes from an untrusted reply.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace velt {

// Short enough to need no allocation when it becomes a reason.
inline constexpr char kOutOfMemory[] = "out of memory";
// VELT_TIMEOUT has passed: whatever the operation was doing stops.
inline constexpr char kTimeRanOut[] = "the time allowed ran out";

// `text` as one line of valid UTF-8: white space runs become one space, other control
// characters and invalid bytes U+FFFD, and past `limit` characters it is cut, "..." marking
// the cut.
std::string ReasonText(std::string_view text, size_t limit = 80);

// "{ns}local", or "local" when `ns` is empty.
std::string ExpandedName(std::string_view local, std::string_view ns);

}  // namespace velt
