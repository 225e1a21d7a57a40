// The pre-scan that counts a request's distinct names before libxml2 parses it: names made
// to share one bucket of std::hash, just under the cap and each used several times, cost it
// no more than random names of the same length and count. Both are timed in the same test,
// with a factor generous enough for a shared machine; a set on std::hash takes about thirty
// times longer and fails it.
#include "XmlDocument.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "StdHashCollisions.h"

namespace {

using velt::server::ParseUntrustedXml;

constexpr size_t kNames = 9990;  // the cap is 10,000 distinct names
constexpr int kUses = 20;

std::string RequestOf(const std::vector<std::string>& names) {
    std::string text = "<r>";
    for (int use = 0; use < kUses; ++use)
        for (const std::string& name : names) text += "<" + name + "/>";
    return text + "</r>";
}

double SecondsToParse(const std::string& text) {
    const auto start = std::chrono::steady_clock::now();
    auto doc = ParseUntrustedXml(text);
    EXPECT_TRUE(doc);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

TEST(PrescanHashFlood, CollidingNamesCostWhatRandomOnesDo) {
    const std::vector<std::string> colliding = velt::test::StdHashCollisions(kNames);
    const std::vector<std::string> random = velt::test::RandomKeysLike(colliding, 3);
    const double randomSeconds = SecondsToParse(RequestOf(random));
    const double collidingSeconds = SecondsToParse(RequestOf(colliding));
    EXPECT_LT(collidingSeconds, 5 * randomSeconds + 1.0)
        << "colliding " << collidingSeconds << " s, random " << randomSeconds << " s";
}

}  // namespace
