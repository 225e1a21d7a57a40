// velt-interop's console: the runs in progress, redrawn in place, fit on a terminal however
// many run at once.
#include "Console.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>

namespace interop {
namespace {

// What `write` puts on standard error.
template <typename Write>
std::string StandardError(Write write) {
    std::fflush(stderr);
    FILE* file = std::tmpfile();
    if (file == nullptr) return "";
    const int saved = ::dup(2);
    ::dup2(::fileno(file), 2);
    write();
    std::fflush(stderr);
    ::dup2(saved, 2);
    ::close(saved);
    std::string text;
    std::rewind(file);
    char buffer[4096];
    for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, file)) > 0;) text.append(buffer, got);
    std::fclose(file);
    return text;
}

TEST(Console, DrawsAFewRunsInProgressAndCountsTheRest) {
    ConsoleLooks looks;
    looks.live = true;
    const std::string drawn = StandardError([&] {
        Console console(500, looks);
        for (int i = 0; i < 500; ++i) console.Started("server" + std::to_string(1000 + i) + " echocore", 14);
        std::fputs("@", stderr);
    });
    // The last drawing: what follows the last cursor movement, up to the mark.
    const std::string shown = drawn.substr(0, drawn.rfind('@'));
    const std::string last = shown.substr(shown.rfind("\033[K") + 3);
    EXPECT_EQ(std::count(last.begin(), last.end(), '\n'), 11) << last;
    EXPECT_NE(last.find("  server1000 echocore: 0 of 14 calls, 0 s\n"), std::string::npos) << last;
    EXPECT_NE(last.find("  and 490 more\n"), std::string::npos) << last;
}

}  // namespace
}  // namespace interop
