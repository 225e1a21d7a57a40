#include "message/LexicalForms.h"

#include <cstdlib>

#include "BinaryCoding.h"

namespace velt {

bool ReadBinary(std::string_view text, bool hex, unsigned char*& data, size_t& size) {
    const size_t room = hex ? text.size() / 2 : Base64DecodedRoom(text.size());
    // Decoded straight into the block handed back: a large value is neither copied nor zeroed.
    auto* bytes = static_cast<unsigned char*>(std::malloc(room > 0 ? room : 1));
    if (!bytes) return false;
    size = hex ? DecodeHex(text, bytes) : DecodeBase64(text, bytes);
    if (size == kNotBinary || size == 0) {
        std::free(bytes);
        bytes = nullptr;
    }
    data = bytes;
    return size != kNotBinary;
}

}  // namespace velt
