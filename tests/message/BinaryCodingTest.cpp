// The table-driven base64 and hex coders against character-at-a-time readings of the same
// grammars, on values long enough for the fast loops and on every single-character change of
// them: a stray character, padding or white space at each place.
#include "BinaryCoding.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace velt {
namespace {

// A character's index here is its six-bit value ('A' is 0, 'Q' is 16), and find gives npos for
// anything else, '=' included.
constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Just these four characters count as white space; a vertical tab or form feed is a stray
// character to the models.
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The client's reading, one character at a time: white space anywhere, padding closes the
// last group, the bits it leaves over not looked at.
std::optional<std::string> ModelDecodeBase64(std::string_view text) {
    std::string bytes;
    std::uint32_t group = 0;
    // inGroup counts padding as well as data characters, so a group closes at four of either kind.
    int inGroup = 0, padding = 0;
    for (char c : text) {
        if (IsSpace(c)) continue;
        if (c == '=') {
            // Padding can only be the third or fourth character of a group: "=" and "A=" fail
            // here.
            if (inGroup < 2) return std::nullopt;
            ++padding;
            group <<= 6;
        } else {
            const std::size_t value = kAlphabet.find(c);
            // Data after padding is refused, both within the group ("QQ=A") and after it.
            if (value == std::string_view::npos || padding > 0) return std::nullopt;
            group = group << 6 | static_cast<std::uint32_t>(value);
        }
        if (++inGroup < 4) continue;
        // The group holds 24 bits, and each padding character drops one byte from the end. "QR=="
        // gives 0x411000: the top byte 0x41 is 'A', and the bit left over from 'R' is dropped
        // unseen.
        bytes += static_cast<char>(group >> 16);
        if (padding < 2) bytes += static_cast<char>(group >> 8);
        if (padding < 1) bytes += static_cast<char>(group);
        group = 0;
        inGroup = 0;
        // Padding stays above zero from here on, so later data fails the check above, and another
        // '=' fails because inGroup is back at 0. Only white space may follow.
        if (padding > 0) padding = 3;
    }
    // A last group cut short, such as "QQ" without its padding, is refused; empty or all-blank
    // text decodes to no bytes.
    if (inGroup != 0) return std::nullopt;
    return bytes;
}

// The server's canonical form: white space out, whole groups, padding at the end only, no
// bits set past the last byte.
std::optional<std::string> ModelCanonicalBase64(std::string_view text) {
    std::string packed;
    for (char c : text) {
        if (!IsSpace(c)) packed += c;
    }
    if (packed.size() % 4 != 0) return std::nullopt;
    // At most two are counted. A third '=' remains among the data and fails the alphabet lookup
    // below.
    std::size_t padding = 0;
    while (padding < 2 && padding < packed.size() && packed[packed.size() - 1 - padding] == '=') ++padding;
    const std::size_t data = packed.size() - padding;
    for (std::size_t i = 0; i < data; ++i) {
        if (kAlphabet.find(packed[i]) == std::string_view::npos) return std::nullopt;
    }
    if (padding > 0) {
        const std::size_t last = kAlphabet.find(packed[data - 1]);
        // With two padding characters the last data character gives two bits to the byte and its
        // low four must be zero; with one, its low two must be. 'R' is 17, so "QR==" fails on 17 &
        // 0x0F = 1, while "QQ==" with 16 passes.
        if (data % 4 < 2 || (last & (padding == 2 ? 0x0F : 0x03)) != 0) return std::nullopt;
    }
    return packed;
}

// Unlike base64, white space is dropped only at the ends and refused between digits. The result is
// the upper-case text when canonical is set, otherwise the bytes.
std::optional<std::string> ModelDecodeHex(std::string_view text, bool canonical) {
    while (!text.empty() && IsSpace(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsSpace(text.back())) text.remove_suffix(1);
    if (text.size() % 2 != 0) return std::nullopt;
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const bool digit = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
        if (!digit) return std::nullopt;
        if (canonical) {
            out += c >= 'a' ? static_cast<char>(c - 'a' + 'A') : c;
        } else if (i % 2 == 1) {
            // Runs at the second digit of each pair, when both have passed the digit check.
            // Setting 0x20 folds the letter's case, so "4a" and "4A" both give 4 << 4 | 10, or
            // 0x4A.
            const auto value = [](char d) { return d <= '9' ? d - '0' : (d | 0x20) - 'a' + 10; };
            out += static_cast<char>(value(text[i - 1]) << 4 | value(c));
        }
    }
    return out;
}

// Turns the coders' kNotBinary into nullopt, so that refusals compare directly with the models'.
// The buffer is sized from the whole text, white space included.
std::optional<std::string> Decoded(std::string_view text, bool hex) {
    std::vector<unsigned char> bytes(hex ? text.size() / 2 : Base64DecodedRoom(text.size()));
    const std::size_t size = hex ? DecodeHex(text, bytes.data()) : DecodeBase64(text, bytes.data());
    if (size == kNotBinary) return std::nullopt;
    return std::string(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(size));
}

// Each test seeds its own generator with a constant, so a failing value comes back on the next
// run.
std::string RandomBytes(std::size_t size, std::mt19937& random) {
    std::string bytes(size, '\0');
    for (char& byte : bytes) byte = static_cast<char>(random());
    return bytes;
}

// Points into the string, so the result is good only while that string lives; a temporary lasts to
// the end of the calling statement.
const unsigned char* Data(const std::string& bytes) { return reinterpret_cast<const unsigned char*>(bytes.data()); }

// The texts to judge: text itself, and text with each character replaced by, and with each
// of a few characters put before, every one of the probes.
std::vector<std::string> Variants(const std::string& text, std::string_view probes) {
    std::vector<std::string> variants{text};
    for (std::size_t at = 0; at <= text.size(); ++at) {
        for (char probe : probes) {
            std::string inserted = text;
            variants.push_back(inserted.insert(at, 1, probe));
            // At the end there is nothing to replace, only a place to append. A text of 4
            // characters with 9 probes yields 1 + 9 * (5 + 4) = 82 variants.
            if (at == text.size()) continue;
            std::string replaced = text;
            replaced[at] = probe;
            variants.push_back(replaced);
        }
    }
    return variants;
}

// The length is given because the probes contain a zero byte, at which a view made from the bare
// literal would end.
constexpr std::string_view kProbes{"=* \n\x00\x80\xff-A", 9};

TEST(BinaryCoding, EncodesAsTheGrammarsSayAtEveryLength) {
    std::mt19937 random(7);
    for (std::size_t size = 0; size < 70; ++size) {
        const std::string bytes = RandomBytes(size, random);
        std::string base64 = "x", hex = "x";  // appended to what is there
        AppendBase64(Data(bytes), bytes.size(), base64);
        AppendHex(Data(bytes), bytes.size(), hex);
        base64.erase(0, 1);
        hex.erase(0, 1);
        ASSERT_EQ(base64.size(), (size + 2) / 3 * 4);
        EXPECT_EQ(ModelDecodeBase64(base64), bytes) << base64;
        EXPECT_EQ(ModelCanonicalBase64(base64), base64);
        EXPECT_EQ(ModelDecodeHex(hex, false), bytes) << hex;
        EXPECT_EQ(ModelDecodeHex(hex, true), hex);
    }
}

TEST(BinaryCoding, ReadsBase64AsTheCharacterAtATimeReading) {
    std::mt19937 random(11);
    for (std::size_t size : {0, 1, 2, 3, 7, 8, 9, 10, 11, 12, 13, 24, 25, 26}) {
        std::string text;
        AppendBase64(Data(RandomBytes(size, random)), size, text);
        for (const std::string& variant : Variants(text, kProbes)) {
            EXPECT_EQ(Decoded(variant, false), ModelDecodeBase64(variant)) << '"' << variant << '"';
            EXPECT_EQ(CanonicalBase64(variant), ModelCanonicalBase64(variant)) << '"' << variant << '"';
        }
    }
}

TEST(BinaryCoding, ReadsHexAsTheCharacterAtATimeReading) {
    std::mt19937 random(13);
    for (std::size_t size : {0, 1, 7, 8, 9, 15, 16, 17, 31, 32, 33}) {
        std::string text;
        AppendHex(Data(RandomBytes(size, random)), size, text);
        // Valid digits are among the probes: replacing with one keeps the text readable, while
        // inserting one makes its length odd. The space and tab are accepted only at the ends.
        for (const std::string& variant : Variants(text, "g 0aF\t\x80")) {
            EXPECT_EQ(Decoded(variant, true), ModelDecodeHex(variant, false)) << '"' << variant << '"';
            EXPECT_EQ(CanonicalHex(variant), ModelDecodeHex(variant, true)) << '"' << variant << '"';
        }
    }
}

TEST(BinaryCoding, ALargeValueRoundTripsWithLineBreaksAndBitsLeftOver) {
    std::mt19937 random(17);
    // 100001 leaves a remainder of 2 when divided by 3, so the encoded text ends in a padded
    // group.
    const std::string bytes = RandomBytes(100001, random);
    std::string text;
    AppendBase64(Data(bytes), bytes.size(), text);
    EXPECT_EQ(Decoded(text, false), bytes);
    EXPECT_EQ(CanonicalBase64(text), text);
    std::string broken;  // MIME's 76 characters a line
    for (std::size_t at = 0; at < text.size(); at += 76) broken += text.substr(at, 76) + "\r\n";
    EXPECT_EQ(Decoded(broken, false), bytes);
    EXPECT_EQ(CanonicalBase64(broken), text);
    // "QR==" sets bits past its byte: the client reads the byte, the canonical form refuses it.
    const std::string leftOver = text.substr(0, text.size() - 4) + "QR==";
    ASSERT_TRUE(Decoded(leftOver, false).has_value());
    EXPECT_EQ(Decoded(leftOver, false)->back(), 'A');
    EXPECT_EQ(CanonicalBase64(leftOver), std::nullopt);

    std::string hex;
    AppendHex(Data(bytes), bytes.size(), hex);
    EXPECT_EQ(Decoded(" " + hex + "\n", true), bytes);
    std::string lower = hex;
    // Digits sort below 'A' and stay as they are; only the letters are lowered.
    for (char& c : lower) c = static_cast<char>(c >= 'A' ? c | 0x20 : c);
    EXPECT_EQ(CanonicalHex(lower), hex);
}

}  // namespace
}  // namespace velt
