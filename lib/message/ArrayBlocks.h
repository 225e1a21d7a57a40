// Element blocks of basic arrays handed to the caller: from malloc, or from new[] of the
// value's own type so that the caller may delete[] them.
#pragma once

#include <cstddef>

#include <velt/VeltTypes.h>

namespace velt {

enum class BlockAllocation { Malloc, NewArray };

// A block of `count` values of `type`, left as the allocator gives it (the reader fills
// every value), or null when memory runs out.
void* NewBlock(XSDTYPETag type, size_t count, BlockAllocation allocation);
// Releases a block from NewBlock, not what its values own.
void DeleteBlock(void* block, XSDTYPETag type, BlockAllocation allocation);

}  // namespace velt
