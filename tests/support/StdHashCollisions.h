// Keys that all have the same std::hash<std::string_view> under libstdc++, whatever the
// table's bucket count, made the way a hostile peer would make them offline.
//
// libstdc++ hashes a string 8 bytes at a time from a fixed seed: state = (state ^ mix(block))
// * m, mix and the multiplication both invertible. From a known state, any first block leads
// to a known state t, and the second block that takes t to a chosen state P is computed
// backwards; where that block happens to be letters and digits, the two blocks are one more
// way to reach P. Sixteen such ways per 16 bytes, stage after stage, give 16^n keys of 16n
// bytes that all reach the same state, so hash alike. Each key is an XML name and an
// attribute value.
#pragma once

#include <cstdint>
#include <cstring>
#include <functional>
#include <random>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace velt::test {

namespace std_hash_collisions {

constexpr uint64_t kMul = 0xc6a4a7935bd1e995ull;
constexpr uint64_t ShiftMix(uint64_t v) { return v ^ (v >> 47); }
constexpr uint64_t Inverse(uint64_t odd) {
    uint64_t x = odd;  // right to 3 bits; each Newton step doubles them
    for (int i = 0; i < 5; ++i) x *= 2 - odd * x;
    return x;
}
constexpr uint64_t Mix(uint64_t block) { return ShiftMix(block * kMul) * kMul; }
constexpr uint64_t Unmix(uint64_t mixed) { return ShiftMix(mixed * Inverse(kMul)) * Inverse(kMul); }

inline bool IsLetterOrDigit(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

}  // namespace std_hash_collisions

// `count` distinct keys, all of one length, with one std::hash.
inline std::vector<std::string> StdHashCollisions(size_t count) {
    using namespace std_hash_collisions;
    constexpr size_t kWays = 16;
    const std::string alphabet = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    size_t stages = 1;
    for (size_t keys = kWays; keys < count; keys *= kWays) ++stages;
    std::mt19937_64 random(21);
    const auto randomBlock = [&] {
        std::string block(8, ' ');
        const uint64_t bits = random();
        block[0] = alphabet[(bits & 0xff) % 52];  // a name starts with a letter
        for (int i = 1; i < 8; ++i) block[i] = alphabet[(bits >> (8 * i) & 0xff) % alphabet.size()];
        return block;
    };
    const auto load = [](const std::string& block) {
        uint64_t value;
        std::memcpy(&value, block.data(), 8);
        return value;
    };
    const uint64_t seed = 0xc70f6907;
    uint64_t state = seed ^ (16 * stages * kMul);
    std::vector<std::vector<std::string>> ways(stages);
    for (auto& stage : ways) {
        const uint64_t target = ((state ^ Mix(load(randomBlock()))) * kMul) ^ Mix(load(randomBlock()));
        while (stage.size() < kWays) {
            const std::string first = randomBlock();
            const uint64_t second = Unmix(target ^ ((state ^ Mix(load(first))) * kMul));
            std::string block(8, ' ');
            std::memcpy(block.data(), &second, 8);
            bool usable = true;
            for (char c : block) usable = usable && IsLetterOrDigit(c);
            if (usable) stage.push_back(first + block);
        }
        state = target * kMul;
    }
    std::vector<std::string> keys;
    keys.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        std::string key;
        for (size_t stage = 0, rest = i; stage < stages; ++stage, rest /= kWays) key += ways[stage][rest % kWays];
        keys.push_back(std::move(key));
    }
    const size_t hash = std::hash<std::string_view>()(keys.front());
    for (const std::string& key : keys)
        if (std::hash<std::string_view>()(key) != hash)
            throw std::logic_error("std::hash is not the libstdc++ hash these keys were made for");
    return keys;
}

// Random keys of lower-case letters, one for each of `keys` and of its length: what the
// colliding keys cost is measured against these.
inline std::vector<std::string> RandomKeysLike(const std::vector<std::string>& keys, uint64_t seed) {
    std::vector<std::string> random;
    random.reserve(keys.size());
    std::mt19937_64 generator(seed);
    for (const std::string& key : keys) {
        std::string made(key.size(), ' ');
        for (char& c : made) c = static_cast<char>('a' + generator() % 26);
        random.push_back(std::move(made));
    }
    return random;
}

}  // namespace velt::test
