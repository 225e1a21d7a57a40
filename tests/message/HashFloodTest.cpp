// Keys made to share one bucket of std::hash cost the reader no more than random keys of the
// same length and count: 65,000 colliding ids (multi-reference values of an rpc/encoded
// array, each found through its href) and 65,000 colliding element names. Colliding and
// random keys are timed in the same test, with a factor generous enough for a shared
// machine; a table on std::hash takes 70 to 120 times longer and fails it.
#include <chrono>
#include <cstdlib>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <velt/FlatBinding.h>
#include "Envelopes.h"
#include "message/Reply.h"
#include "StdHashCollisions.h"

namespace velt {
namespace {

constexpr size_t kKeys = 65000;

std::vector<std::string> RandomKeysLike(const std::vector<std::string>& keys) {
    const std::string alphabet = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
    std::mt19937_64 random(5);
    std::vector<std::string> out;
    for (const std::string& key : keys) {
        std::string made(key.size(), ' ');
        for (char& c : made) c = alphabet[random() % alphabet.size()];
        out.push_back(made);
    }
    return out;
}

double SecondsOf(const std::function<void()>& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void ExpectNoDearerThanRandom(const std::function<void(const std::vector<std::string>&)>& read) {
    const std::vector<std::string> colliding = test::StdHashCollisions(kKeys);
    const std::vector<std::string> random = RandomKeysLike(colliding);
    const double randomSeconds = SecondsOf([&] { read(random); });
    const double collidingSeconds = SecondsOf([&] { read(colliding); });
    EXPECT_LT(collidingSeconds, 5 * randomSeconds + 1.0)
        << "colliding " << collidingSeconds << " s, random " << randomSeconds << " s";
}

TEST(HashFlood, CollidingIdsCostWhatRandomOnesDo) {
    ExpectNoDearerThanRandom([](const std::vector<std::string>& ids) {
        std::string references, values;
        for (const std::string& id : ids) {
            references += "<item href='#" + id + "'/>";
            values += "<v id='" + id + "' xsi:type='xsd:string'>x</v>";
        }
        const std::string text = test::Envelope(
            "<m:r xmlns:m='http://soapinterop.org/'><return xsi:type='SOAP-ENC:Array'>" + references +
            "</return></m:r>" + values);
        auto reply = Reply::Parse(PROVIDER_FLAT_ENCODED, text.data(), text.size());
        ASSERT_EQ(reply->CheckMessage("r", nullptr), 0) << reply->ParseError();
        Velt_Array array = reply->Results().ReadBasicArray(SCHEMA_STRING, nullptr, nullptr);
        ASSERT_EQ(array.count, static_cast<int32_t>(ids.size()));
        for (int32_t i = 0; i < array.count; ++i) std::free(static_cast<char**>(array.elements)[i]);
        std::free(array.elements);
    });
}

TEST(HashFlood, CollidingElementNamesCostWhatRandomOnesDo) {
    ExpectNoDearerThanRandom([](const std::vector<std::string>& names) {
        std::string elements;
        for (const std::string& name : names) elements += "<" + name + "/>";
        const std::string text = test::Envelope("<m:r xmlns:m='http://soapinterop.org/'>" + elements + "</m:r>");
        auto reply = Reply::Parse(PROVIDER_FLAT_ENCODED, text.data(), text.size());
        EXPECT_TRUE(reply->IsEnvelope()) << reply->ParseError();
    });
}

}  // namespace
}  // namespace velt
