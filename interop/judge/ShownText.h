// A peer's text made fit to show a person, on a terminal or a page: nothing in it can move
// the cursor, start an escape sequence, break or reorder a line, or be read as another
// encoding.
#pragma once

#include <string>

namespace interop {

// At most `limit` characters of `text` from `from` on (moved back to a character's start),
// "..." marking what is left out. Control characters are written \xNN (C1 ones \u00NN),
// bytes that are no UTF-8 \xNN, and the characters that reorder or break lines (the bidi
// controls, U+2028, U+2029) or show as nothing (zero width ones, U+FEFF) \uNNNN.
std::string ShownText(const std::string& text, size_t from = 0, size_t limit = std::string::npos);

}  // namespace interop
