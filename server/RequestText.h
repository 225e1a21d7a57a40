// Request text made safe for a Fault or a log line: valid UTF-8, control characters escaped,
// cut to a bounded length.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace velt::server {

// Request text is untrusted: a name, a value or a header may hold any bytes and be megabytes
// long. What goes into a Fault or a log line passes through here first.

inline constexpr std::size_t kQuotedChars = 200;

// The text as valid UTF-8 with no control character, at most maxChars characters long:
// a byte that is not part of a UTF-8 character becomes U+FFFD, a control character (C0, DEL,
// C1, the line and paragraph separators) or a noncharacter becomes \xHH or \uHHHH, and a
// text that is too long is cut and ends in "...[cut]".
std::string SafeText(std::string_view text, std::size_t maxChars = kQuotedChars);

// SafeText in double quotes: a piece of the request named in a message.
std::string Quoted(std::string_view text);

// A request path for the log in the form it travels in a request line: every byte outside
// the URI path characters percent-encoded, "%HH" kept as it stands, cut like SafeText.
std::string PercentEncodedPath(std::string_view path, std::size_t maxChars = 2 * kQuotedChars);

}  // namespace velt::server
