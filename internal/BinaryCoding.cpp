#include "BinaryCoding.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

namespace velt {
namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr char kHexDigits[] = "0123456789ABCDEF";

constexpr bool IsXmlSpace(unsigned char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// A character's base64 value; the classes of the other characters are 64 and above, so
// that one OR over a run of characters tells whether all of them are in the alphabet.
constexpr std::uint8_t kPadding = 64, kSpace = 65, kStray = 0x80;
constexpr std::uint8_t kAlphabetMask = 0xC0;

constexpr std::array<std::uint8_t, 256> MakeBase64Values() {
    std::array<std::uint8_t, 256> values{};
    for (int c = 0; c < 256; ++c) values[c] = IsXmlSpace(c) ? kSpace : c == '=' ? kPadding : kStray;
    for (int i = 0; i < 64; ++i) values[static_cast<unsigned char>(kAlphabet[i])] = i;
    return values;
}
constexpr auto kBase64Values = MakeBase64Values();

// Two characters, as the 16 bits of their bytes in memory order (first | second << 8), to
// their 12 bits. A pair with a character outside the alphabet has bit 19 and bit 31 set:
// shifted left by 12 for the first pair of a group, or as it is for the second, it sets bit
// 31 of the group.
constexpr std::uint32_t kPairOutside = 0x80080000u;

constexpr std::array<std::uint32_t, 65536> MakeBase64Pairs() {
    std::array<std::uint32_t, 65536> pairs{};
    for (int index = 0; index < 65536; ++index) {
        const std::uint8_t first = kBase64Values[index & 0xFF], second = kBase64Values[index >> 8];
        pairs[index] = (first | second) & kAlphabetMask ? kPairOutside : std::uint32_t{first} << 6 | second;
    }
    return pairs;
}
using Base64PairTable = std::array<std::uint32_t, 65536>;

// The 64 Ki-entry tables are made at their first use: a compiler may evaluate them at compile
// time (gcc does) but need not (clang's constant evaluation stops short of them).
const Base64PairTable& Base64Pairs() {
    static const Base64PairTable pairs = MakeBase64Pairs();
    return pairs;
}

// 12 bits to their two characters.
constexpr std::array<std::array<char, 2>, 4096> MakeBase64Digits() {
    std::array<std::array<char, 2>, 4096> digits{};
    for (int bits = 0; bits < 4096; ++bits) digits[bits] = {kAlphabet[bits >> 6], kAlphabet[bits & 63]};
    return digits;
}
constexpr auto kBase64Digits = MakeBase64Digits();

constexpr int HexValue(int c) {
    return c >= '0' && c <= '9'   ? c - '0'
           : c >= 'A' && c <= 'F' ? c - 'A' + 10
           : c >= 'a' && c <= 'f' ? c - 'a' + 10
                                  : -1;
}

// Two hex characters (first | second << 8) to their byte, or kHexOutside, shifted left by 0
// for the first pair of two and by 8 for the second: the OR of the two looks is both bytes
// in its low 16 bits, with a bit above them set when either pair is no pair of digits.
constexpr std::uint32_t kHexOutside = 0x10000;
// And for the canonical form: whether a pair holds a lower-case digit, or a character that
// is no digit.
constexpr std::uint8_t kHexLower = 1, kHexStray = 2;

using HexPairTable = std::array<std::uint32_t, 65536>;

constexpr HexPairTable MakeHexPairs(int shift) {
    HexPairTable pairs{};
    for (int index = 0; index < 65536; ++index) {
        const int high = HexValue(index & 0xFF), low = HexValue(index >> 8);
        pairs[index] = (high < 0 || low < 0 ? kHexOutside : static_cast<std::uint32_t>(high << 4 | low)) << shift;
    }
    return pairs;
}
struct HexPairTables {
    HexPairTable first = MakeHexPairs(0), second = MakeHexPairs(8);
};
const HexPairTables& HexPairs() {
    static const HexPairTables pairs;
    return pairs;
}

constexpr std::array<std::uint8_t, 65536> MakeHexPairClasses() {
    std::array<std::uint8_t, 65536> classes{};
    for (int index = 0; index < 65536; ++index) {
        const int first = index & 0xFF, second = index >> 8;
        classes[index] = HexValue(first) < 0 || HexValue(second) < 0                          ? kHexStray
                         : (first >= 'a' && first <= 'f') || (second >= 'a' && second <= 'f') ? kHexLower
                                                                                              : 0;
    }
    return classes;
}
const std::array<std::uint8_t, 65536>& HexPairClasses() {
    static const std::array<std::uint8_t, 65536> classes = MakeHexPairClasses();
    return classes;
}

constexpr std::array<std::array<char, 2>, 256> MakeHexDigits() {
    std::array<std::array<char, 2>, 256> digits{};
    for (int byte = 0; byte < 256; ++byte) digits[byte] = {kHexDigits[byte >> 4], kHexDigits[byte & 15]};
    return digits;
}
constexpr auto kHexDigitPairs = MakeHexDigits();

unsigned Pair(const unsigned char* at) { return at[0] | unsigned{at[1]} << 8; }

std::uint32_t Base64Group(const Base64PairTable& pairs, const unsigned char* at) {
    return pairs[Pair(at)] << 12 | pairs[Pair(at + 2)];
}

std::uint64_t BigEndian64(const unsigned char* at) {
    std::uint64_t bits;
    std::memcpy(&bits, at, 8);
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    bits = __builtin_bswap64(bits);
#endif
    return bits;
}

// Writes the six bytes of two groups, and two more that the next groups overwrite: the
// caller guarantees the room.
void StoreGroupsAhead(unsigned char* at, std::uint32_t first, std::uint32_t second) {
    std::uint64_t bytes = std::uint64_t{first} << 40 | std::uint64_t{second} << 16;
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    bytes = __builtin_bswap64(bytes);
#endif
    std::memcpy(at, &bytes, 8);
}

// The two bytes in the low 16 bits of two, the first in the lower 8.
void StoreTwo(unsigned char* at, std::uint32_t two) {
    auto bytes = static_cast<std::uint16_t>(two);
#if __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    bytes = __builtin_bswap16(bytes);
#endif
    std::memcpy(at, &bytes, 2);
}

// Encoded text goes through a buffer on the stack appended a piece at a time, so that the
// string is neither zeroed first nor grown a character at a time.
constexpr std::size_t kPiece = 1024;

// The eight characters of the six bytes at at (which has eight readable).
void EncodeSix(const unsigned char* at, char* digits) {
    const std::uint64_t bits = BigEndian64(at);
    std::memcpy(digits, kBase64Digits[bits >> 52].data(), 2);
    std::memcpy(digits + 2, kBase64Digits[bits >> 40 & 0xFFF].data(), 2);
    std::memcpy(digits + 4, kBase64Digits[bits >> 28 & 0xFFF].data(), 2);
    std::memcpy(digits + 6, kBase64Digits[bits >> 16 & 0xFFF].data(), 2);
}

// The OR of the classes of size characters at at: below 64 when all are in the alphabet.
std::uint8_t Base64Classes(const unsigned char* at, std::size_t size) {
    const Base64PairTable& table = Base64Pairs();
    std::uint32_t pairs = 0;
    std::size_t i = 0;
    // Sixteen characters a step, up to the first stray.
    for (; size - i >= 16 && !(pairs & kPairOutside); i += 16) {
        for (std::size_t k = 0; k < 16; k += 2) pairs |= table[Pair(at + i + k)];
    }
    std::uint8_t classes = pairs & kPairOutside ? kStray : 0;
    for (; i < size; ++i) classes |= kBase64Values[at[i]];
    return classes;
}

enum class Group { Whole, Padded, End, Invalid };

// The next group of four characters read one at a time, white space skipped: the way past
// anything the fast loop does not take.
Group ReadGroup(const unsigned char*& at, const unsigned char* end, unsigned char*& out) {
    std::uint32_t group = 0;
    int count = 0, padding = 0;
    while (at < end && count < 4) {
        const std::uint8_t value = kBase64Values[*at++];
        if (value == kSpace) continue;
        if (value == kPadding) {
            if (count < 2) return Group::Invalid;
            ++padding;
        } else if (value & kAlphabetMask || padding > 0) {
            return Group::Invalid;
        }
        group = group << 6 | (value & 63);
        ++count;
    }
    if (count == 0) return Group::End;
    if (count < 4) return Group::Invalid;
    out[0] = static_cast<unsigned char>(group >> 16);
    if (padding < 2) out[1] = static_cast<unsigned char>(group >> 8);
    if (padding < 1) out[2] = static_cast<unsigned char>(group);
    out += 3 - padding;
    return padding > 0 ? Group::Padded : Group::Whole;
}

}  // namespace

void AppendBase64(const unsigned char* data, std::size_t size, std::string& out) {
    out.reserve(out.size() + (size + 2) / 3 * 4);
    char piece[kPiece];
    std::size_t i = 0;
    // Twelve bytes a step while fourteen are left (each eight-byte load takes two groups), a
    // piece at a time.
    while (size - i >= 14) {
        const std::size_t steps = std::min((size - i - 2) / 12, kPiece / 16);
        const unsigned char* at = data + i;
        for (char *digits = piece, *const filled = piece + steps * 16; digits < filled; at += 12, digits += 16) {
            EncodeSix(at, digits);
            EncodeSix(at + 6, digits + 8);
        }
        out.append(piece, steps * 16);
        i += steps * 12;
    }
    for (; size - i >= 3; i += 3) {
        const std::uint32_t group = std::uint32_t{data[i]} << 16 | std::uint32_t{data[i + 1]} << 8 | data[i + 2];
        out.append(kBase64Digits[group >> 12].data(), 2).append(kBase64Digits[group & 0xFFF].data(), 2);
    }
    if (size - i == 1) {
        out += kAlphabet[data[i] >> 2];
        out += kAlphabet[(data[i] & 3) << 4];
        out += "==";
    } else if (size - i == 2) {
        out += kAlphabet[data[i] >> 2];
        out += kAlphabet[(data[i] & 3) << 4 | data[i + 1] >> 4];
        out += kAlphabet[(data[i + 1] & 15) << 2];
        out += '=';
    }
}

void AppendHex(const unsigned char* data, std::size_t size, std::string& out) {
    out.reserve(out.size() + size * 2);
    char piece[kPiece];
    for (std::size_t i = 0; i < size;) {
        const std::size_t bytes = std::min(size - i, kPiece / 2);
        std::size_t k = 0;
        for (; bytes - k >= 16; k += 16) {
            for (std::size_t j = k; j < k + 16; ++j) std::memcpy(piece + 2 * j, kHexDigitPairs[data[i + j]].data(), 2);
        }
        for (; k < bytes; ++k) std::memcpy(piece + 2 * k, kHexDigitPairs[data[i + k]].data(), 2);
        out.append(piece, 2 * bytes);
        i += bytes;
    }
}

std::size_t DecodeBase64(std::string_view text, unsigned char* bytes) {
    const Base64PairTable& pairs = Base64Pairs();
    const auto* at = reinterpret_cast<const unsigned char*>(text.data());
    const auto* end = at + text.size();
    unsigned char* out = bytes;
    for (;;) {
        // Two whole groups at a time while a third group's room lies beyond them (twelve
        // characters left leave room for three groups), for the two bytes the store writes
        // ahead.
        const unsigned char* stop = end - at >= 12 ? end - 11 : at;
        while (at < stop) {
            const std::uint32_t first = Base64Group(pairs, at), second = Base64Group(pairs, at + 4);
            if ((first | second) >> 31) break;
            StoreGroupsAhead(out, first, second);
            out += 6;
            at += 8;
        }
        switch (ReadGroup(at, end, out)) {
            case Group::Whole:
                continue;
            case Group::End:
                return static_cast<std::size_t>(out - bytes);
            case Group::Invalid:
                return kNotBinary;
            case Group::Padded:
                for (; at < end; ++at) {
                    if (!IsXmlSpace(*at)) return kNotBinary;
                }
                return static_cast<std::size_t>(out - bytes);
        }
    }
}

std::size_t DecodeHex(std::string_view text, unsigned char* bytes) {
    while (!text.empty() && IsXmlSpace(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsXmlSpace(text.back())) text.remove_suffix(1);
    if (text.size() % 2 != 0) return kNotBinary;
    const auto* at = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t count = text.size() / 2;
    const HexPairTables& pairs = HexPairs();
    std::uint32_t outside = 0;
    std::size_t i = 0;
    // Two bytes from each two looks, sixteen a step; the outside bits are looked at once, at
    // the end.
    for (; count - i >= 16; i += 16) {
        for (std::size_t k = i; k < i + 16; k += 2) {
            const std::uint32_t two = pairs.first[Pair(at + 2 * k)] | pairs.second[Pair(at + 2 * k + 2)];
            outside |= two;
            StoreTwo(bytes + k, two);
        }
    }
    for (; i < count; ++i) {
        const std::uint32_t byte = pairs.first[Pair(at + 2 * i)];
        outside |= byte;
        bytes[i] = static_cast<unsigned char>(byte);
    }
    return outside >> 16 ? kNotBinary : count;
}

std::optional<std::string> CanonicalBase64(std::string_view text) {
    std::size_t padding = 0;
    while (padding < 2 && padding < text.size() && text[text.size() - 1 - padding] == '=') ++padding;
    const auto* at = reinterpret_cast<const unsigned char*>(text.data());
    std::string packed;
    const std::uint8_t classes = Base64Classes(at, text.size() - padding);
    if (classes & kAlphabetMask) {
        // White space to take out, or a character that has no place: the slow way.
        packed.reserve(text.size());
        for (char c : text) {
            if (!IsXmlSpace(c)) packed += c;
        }
        padding = 0;
        while (padding < 2 && padding < packed.size() && packed[packed.size() - 1 - padding] == '=') ++padding;
        if (Base64Classes(reinterpret_cast<const unsigned char*>(packed.data()), packed.size() - padding) &
            kAlphabetMask)
            return std::nullopt;
    } else {
        packed = text;
    }
    if (packed.size() % 4 != 0) return std::nullopt;
    if (padding > 0) {
        const std::size_t data = packed.size() - padding;
        const std::uint8_t unusedBits = padding == 2 ? 0x0F : 0x03;
        if (data % 4 < 2 || (kBase64Values[packed[data - 1] & 0xFF] & unusedBits) != 0) return std::nullopt;
    }
    return packed;
}

std::optional<std::string> CanonicalHex(std::string_view text) {
    while (!text.empty() && IsXmlSpace(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsXmlSpace(text.back())) text.remove_suffix(1);
    if (text.size() % 2 != 0) return std::nullopt;
    const auto* at = reinterpret_cast<const unsigned char*>(text.data());
    const auto& table = HexPairClasses();
    std::uint8_t classes = 0;
    std::size_t i = 0;
    for (; text.size() - i >= 16; i += 16) {
        for (std::size_t k = 0; k < 16; k += 2) classes |= table[Pair(at + i + k)];
    }
    for (; i < text.size(); i += 2) classes |= table[Pair(at + i)];
    if (classes & kHexStray) return std::nullopt;
    std::string canonical(text);
    if (classes & kHexLower) {
        for (char& c : canonical) {
            if (c >= 'a' && c <= 'f') c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return canonical;
}

}  // namespace velt
