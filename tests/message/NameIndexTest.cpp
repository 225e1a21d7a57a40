// The name index answers the same whether it still compares its names in turn or has moved
// them to its hashed table: every name keeps its number across the move, and a name that
// only starts like one added, or is one added cut short, is not found.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "NameIndex.h"

namespace velt {
namespace {

TEST(NameIndex, FindsEveryNameByItsNumberBeforeAndAfterItsTableTakesOver) {
    for (size_t count : {1, 15, 16, 17, 100}) {
        std::vector<std::string> names;
        for (size_t i = 0; i < count; ++i) names.push_back("urn:x\x01name" + std::to_string(i));
        NameIndex index;
        for (const std::string& name : names) index.Add(name);
        ASSERT_EQ(index.Size(), count);
        for (size_t i = 0; i < count; ++i) {
            // Looked for through a copy: the entry points at the text added.
            const std::string copy = names[i];
            NameIndex::Entry found{};
            ASSERT_TRUE(index.Find(copy, found)) << count << " names, " << copy;
            EXPECT_EQ(found.number, i);
            EXPECT_EQ(found.key.data(), names[i].data());
        }
        NameIndex::Entry found{};
        const std::vector<std::string> absent = {"urn:x\x01name", "urn:x\x01name0x",
                                                 "urn:x\x01name" + std::to_string(count), "name0", ""};
        for (const std::string& name : absent) EXPECT_FALSE(index.Find(name, found)) << count << " names, " << name;
    }
}

}  // namespace
}  // namespace velt
