/*
 * Picks the C++ type behind a run-time schema type, so that a block can be made by new[] and
 * released by delete[] of one and the same type. Both directions go through a single type switch,
 * which keeps them in step; the malloc route needs only the value size. A block has to be released
 * with the type and allocation it was made with, since nothing in it records them.
 */
#include "message/ArrayBlocks.h"

#include <cstdint>
#include <cstdlib>
#include <new>

#include "message/ValueCodec.h"

namespace velt {
namespace {

// Calls `use(T*)` with a null pointer of the C++ type that stands for `type`.
template <class Use>
void WithValueType(XSDTYPETag type, Use use) {
    // There is no default: for a type not listed `use` is not called, so NewBlock's result stays
    // null and DeleteBlock's delete[] does not run.
    switch (type) {
        case SCHEMA_INT:
        case SCHEMA_LONG:
        case SCHEMA_INTEGER:
        case SCHEMA_DURATION:
        case SCHEMA_BOOLEAN:
            return use(static_cast<int32_t*>(nullptr));
        case SCHEMA_UNSIGNEDINT:
        case SCHEMA_UNSIGNEDLONG:
            return use(static_cast<uint32_t*>(nullptr));
        case SCHEMA_SHORT:
            return use(static_cast<int16_t*>(nullptr));
        case SCHEMA_UNSIGNEDSHORT:
            return use(static_cast<uint16_t*>(nullptr));
        case SCHEMA_BYTE:
            return use(static_cast<int8_t*>(nullptr));
        case SCHEMA_UNSIGNEDBYTE:
            return use(static_cast<uint8_t*>(nullptr));
        case SCHEMA_FLOAT:
            return use(static_cast<float*>(nullptr));
        case SCHEMA_DOUBLE:
        case SCHEMA_DECIMAL:
            return use(static_cast<double*>(nullptr));
        case SCHEMA_STRING:
        case SCHEMA_ANYURI:
        case SCHEMA_QNAME:
            return use(static_cast<char**>(nullptr));
        case SCHEMA_HEXBINARY:
            return use(static_cast<xsd__hexBinary*>(nullptr));
        case SCHEMA_BASE64BINARY:
            return use(static_cast<xsd__base64Binary*>(nullptr));
        case SCHEMA_DATETIME:
        case SCHEMA_DATE:
        case SCHEMA_TIME:
            return use(static_cast<tm*>(nullptr));
    }
}

}  // namespace

void* NewBlock(XSDTYPETag type, size_t count, BlockAllocation allocation) {
    size_t size = ValueSize(type);
    if (size == 0 || count == 0) return nullptr;
    // Dividing avoids a product that wraps: with 8-byte values and a 64-bit size_t, a count of
    // 2^61 would multiply to 0.
    if (allocation == BlockAllocation::Malloc) return count > SIZE_MAX / size ? nullptr : std::malloc(count * size);
    void* block = nullptr;
    WithValueType(type, [&](auto* typed) {
        using Value = std::remove_pointer_t<decltype(typed)>;
        block = new (std::nothrow) Value[count];
    });
    return block;
}

void DeleteBlock(void* block, XSDTYPETag type, BlockAllocation allocation) {
    if (allocation == BlockAllocation::Malloc) return std::free(block);
    WithValueType(type, [&](auto* typed) {
        using Value = std::remove_pointer_t<decltype(typed)>;
        delete[] static_cast<Value*>(block);
    });
}

}  // namespace velt
