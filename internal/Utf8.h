// UTF-8 as the library, the server and velt-interop read and write it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace velt {

// Decodes the UTF-8 sequence at `text[at]` into `code`: its length when it is a shortest
// form of a scalar value, 0 when it is not UTF-8 (overlong, a surrogate, beyond U+10FFFF,
// a stray byte), -1 when the text ends inside it.
int DecodeUtf8(std::string_view text, size_t at, uint32_t& code);

// Appends the UTF-8 form of `code`, a scalar value.
void AppendUtf8(std::string& out, uint32_t code);

}  // namespace velt
