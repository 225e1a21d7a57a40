// Base64 (RFC 4648 alphabet, with padding) and hex coding of binary values, shared by the
// runtime library and the reference server: table-driven loops that take two characters per
// table look, so that a large value costs a few instructions a byte each way.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace velt {

// Appends the base64 of size bytes at data to out: padded, no line breaks.
void AppendBase64(const unsigned char* data, std::size_t size, std::string& out);

// Appends the upper-case hex pairs of size bytes at data to out.
void AppendHex(const unsigned char* data, std::size_t size, std::string& out);

// What DecodeBase64 and DecodeHex return for text that is not a value.
inline constexpr std::size_t kNotBinary = static_cast<std::size_t>(-1);

// The room DecodeBase64 needs for text of text_size characters.
constexpr std::size_t Base64DecodedRoom(std::size_t text_size) { return text_size / 4 * 3; }

// Decodes base64 text into bytes, which has room for Base64DecodedRoom(text.size()) bytes,
// and returns how many it wrote, or kNotBinary. XML white space is skipped wherever it
// stands; the rest must be whole groups of four alphabet characters, padding ("=" once or
// twice) only in the last group and never as its first two characters, and nothing but
// white space after it. The bits a padded group leaves over are not looked at.
std::size_t DecodeBase64(std::string_view text, unsigned char* bytes);

// Decodes hex pairs of either case, XML white space allowed before and after, into bytes,
// which has room for text.size() / 2 bytes; returns how many it wrote, or kNotBinary.
std::size_t DecodeHex(std::string_view text, unsigned char* bytes);

// The xsd:base64Binary value of text in canonical form (white space removed, which may stand
// anywhere), or nothing when text is not one: whole groups of four alphabet characters,
// padding only at the end, and no bits set past the last byte.
std::optional<std::string> CanonicalBase64(std::string_view text);

// The xsd:hexBinary value of text in canonical form (upper case, the white space around it
// removed), or nothing when text is not one.
std::optional<std::string> CanonicalHex(std::string_view text);

}  // namespace velt
