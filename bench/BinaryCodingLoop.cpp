// The binary coders alone, for callgrind: each of them COUNT times over 1 MiB of bytes (or
// their base64 and hex text), ours (BinaryCoding.h) or, given "sodium", libsodium's. A
// coder's own instructions over COUNT * 2^20 are its instructions per byte.
//   bench_binary_coding [sodium] COUNT
#include "BinaryCoding.h"

#include <sodium.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    const bool sodium = argc == 3 && std::string(argv[1]) == "sodium";
    if (argc != 2 && !sodium) {
        std::fprintf(stderr, "usage: %s [sodium] COUNT\n", argv[0]);
        return 2;
    }
    const long count = std::strtol(argv[argc - 1], nullptr, 10);
    if (sodium_init() < 0) return 1;
    constexpr std::size_t kSize = 1 << 20;
    std::vector<unsigned char> bytes(kSize);
    randombytes_buf(bytes.data(), bytes.size());
    std::string base64, hex;
    velt::AppendBase64(bytes.data(), kSize, base64);
    velt::AppendHex(bytes.data(), kSize, hex);
    std::vector<unsigned char> decoded(kSize);
    std::vector<char> text(2 * kSize + 1);
    std::size_t checked = 0;
    for (long i = 0; i < count; ++i) {
        if (sodium) {
            std::size_t size = 0;
            sodium_bin2base64(text.data(), text.size(), bytes.data(), kSize, sodium_base64_VARIANT_ORIGINAL);
            sodium_bin2hex(text.data(), text.size(), bytes.data(), kSize);
            sodium_base642bin(decoded.data(), kSize, base64.data(), base64.size(), " \t\r\n", &size, nullptr,
                              sodium_base64_VARIANT_ORIGINAL);
            checked += size;
            sodium_hex2bin(decoded.data(), kSize, hex.data(), hex.size(), nullptr, &size, nullptr);
            checked += size;
        } else {
            std::string encoded;
            velt::AppendBase64(bytes.data(), kSize, encoded);
            velt::AppendHex(bytes.data(), kSize, encoded);
            checked +=
                encoded.size() + velt::DecodeBase64(base64, decoded.data()) + velt::DecodeHex(hex, decoded.data());
            checked += velt::CanonicalBase64(base64)->size() + velt::CanonicalHex(hex)->size();
        }
    }
    std::printf("%zu bytes through the coders\n", checked);
    return 0;
}
