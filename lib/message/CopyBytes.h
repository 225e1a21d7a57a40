// A copy for the many short texts of a message (an item's text, its tags): up to 16 bytes
// are moved inline with two overlapping loads, where a call into the C library's memcpy
// costs more than the bytes themselves; longer copies go to memcpy.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace velt {

// The first and the last sizeof(Word) bytes of `size`, which is between one and two words:
// the two may overlap, and together they cover every byte.
template <typename Word>
inline void CopyTwoWords(char* to, const char* from, size_t size) {
    Word head, tail;
    std::memcpy(&head, from, sizeof head);
    std::memcpy(&tail, from + size - sizeof tail, sizeof tail);
    std::memcpy(to, &head, sizeof head);
    std::memcpy(to + size - sizeof tail, &tail, sizeof tail);
}

// Like memcpy: the two ranges do not overlap; `size` may be 0 with null pointers.
inline void CopyBytes(char* to, const char* from, size_t size) {
    if (size > 16) {
        std::memcpy(to, from, size);
    } else if (size >= 8) {
        CopyTwoWords<uint64_t>(to, from, size);
    } else if (size >= 4) {
        CopyTwoWords<uint32_t>(to, from, size);
    } else {
        for (size_t i = 0; i < size; ++i) to[i] = from[i];
    }
}

}  // namespace velt
