// The inline copy moves exactly `size` bytes at every size around its cases (the overlapping
// loads of 4 to 16 bytes, the loop below 4, memcpy above 16), and nothing beside them.
#include <string>

#include <gtest/gtest.h>

#include "message/CopyBytes.h"

namespace velt {
namespace {

TEST(CopyBytes, CopiesExactlyTheBytesAskedForAtEverySize) {
    const std::string source = "0123456789abcdefghijklmnopqrstuvwxyz";
    for (size_t size = 0; size <= source.size(); ++size) {
        std::string target(source.size() + 2, '.');
        CopyBytes(&target[1], source.data(), size);
        EXPECT_EQ(target, "." + source.substr(0, size) + std::string(source.size() + 1 - size, '.')) << size;
    }
}

}  // namespace
}  // namespace velt
