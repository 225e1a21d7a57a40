// A copy for the many short texts of a message (an item's text, its tags): up to 16 bytes
// are moved inline with two overlapping loads, where a call into the C library's memcpy
// costs more than the bytes themselves; longer copies go to memcpy.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace velt {

// Like memcpy: the two ranges do not overlap; `size` may be 0 with null pointers.
inline void CopyBytes(char* to, const char* from, size_t size) {
    if (size > 16) {
        std::memcpy(to, from, size);
    } else if (size >= 8) {
        uint64_t head, tail;
        std::memcpy(&head, from, 8);
        std::memcpy(&tail, from + size - 8, 8);
        std::memcpy(to, &head, 8);
        std::memcpy(to + size - 8, &tail, 8);
    } else if (size >= 4) {
        uint32_t head, tail;
        std::memcpy(&head, from, 4);
        std::memcpy(&tail, from + size - 4, 4);
        std::memcpy(to, &head, 4);
        std::memcpy(to + size - 4, &tail, 4);
    } else {
        for (size_t i = 0; i < size; ++i) to[i] = from[i];
    }
}

}  // namespace velt
