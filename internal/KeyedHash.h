// The hash of every table keyed by what a peer wrote (names, ids, references): SipHash-2-4
// under a key drawn at random once per process. std::hash is the same function in every
// process, so keys that share one bucket can be computed offline and sent, turning each
// lookup into a walk through all of them; without the key no one can tell which keys collide.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include <sodium.h>

namespace velt {

// Not noexcept on purpose: std::unordered_map then keeps each key's hash in its node, where
// it would otherwise hash again every key it passes while rehashing and walking a bucket.
struct KeyedHash {
    size_t operator()(std::string_view text) const { return Of(text.data(), text.size()); }
    size_t operator()(uint32_t number) const { return Of(&number, sizeof number); }

private:
    static size_t Of(const void* data, size_t size) noexcept {
        static const auto kKey = [] {
            // Idempotent and thread-safe. It fails only where the system has no source of
            // randomness, where randombytes_buf would abort all the same.
            if (sodium_init() < 0) std::abort();
            std::array<unsigned char, crypto_shorthash_KEYBYTES> key;
            randombytes_buf(key.data(), key.size());
            return key;
        }();
        uint64_t hash;
        crypto_shorthash(reinterpret_cast<unsigned char*>(&hash), static_cast<const unsigned char*>(data), size,
                         kKey.data());
        return static_cast<size_t>(hash);
    }
};

}  // namespace velt
