// The keyed hash of the tables a peer fills: a key of its own in each process, so that no
// one can compute offline which names share a bucket. Run with a text as its argument, the
// program prints that text's hash instead of running the tests.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>

#include "ChildProcess.h"
#include "KeyedHash.h"

namespace velt::test {
namespace {

std::string g_program;

std::string HashInAProcessOfItsOwn(const std::string& text) {
    const ProgramResult run = RunProgram(g_program, {g_program, "--hash", text});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    return run.out;
}

TEST(KeyedHash, EachProcessHashesOneTextDifferently) {
    std::set<std::string> hashes;
    for (int process = 0; process < 3; ++process) hashes.insert(HashInAProcessOfItsOwn("echoStringReturn"));
    EXPECT_EQ(hashes.size(), 3u) << "a key shared by processes";
}

TEST(KeyedHash, OneProcessHashesOneTextAlike) {
    const KeyedHash hash;
    EXPECT_EQ(hash(std::string_view("item")), hash(std::string_view(std::string("item"))));
    EXPECT_NE(hash(std::string_view("item")), hash(std::string_view("iten")));
    EXPECT_NE(hash(uint32_t{1}), hash(uint32_t{2}));
}

}  // namespace
}  // namespace velt::test

int main(int argc, char** argv) {
    velt::test::g_program = argv[0];
    if (argc == 3 && std::string(argv[1]) == "--hash") {
        std::printf("%zu\n", velt::KeyedHash()(std::string_view(argv[2])));
        return 0;
    }
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
