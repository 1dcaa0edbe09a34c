#pragma once
// Bytes as hexadecimal text, and the adapter addresses shown as such, read
// and written alike wherever keys, thumbprints, OID payloads and BSSIDs are.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tessaly::platform {

// Hexadecimal means 0-9, a-f and A-F, nothing else.
bool IsHexDigit(char c);
bool IsHexText(std::string_view text);
// 0 to 15, or none for any other character.
std::optional<unsigned> HexDigitValue(char c);
// The upper-case digit of the low four bits of `value`.
char UpperHexDigit(unsigned value);
// 1 to 8 hex digits, optionally behind "0x" or "0X"; none for anything else.
std::optional<std::uint32_t> ParseHexWord(std::string_view text);
// A byte written as an escape in shown text: a backslash, an x and two
// upper-case digits.
std::string HexEscape(std::uint8_t byte);

// Two lower-case digits a byte.
std::string LowerHex(std::span<const std::uint8_t> bytes);
// The bytes of an even number of hex digits; none for an odd count or a
// character that is no digit.
std::optional<std::vector<std::uint8_t>> ParseHexBytes(std::string_view text);

using MacAddress = std::array<std::uint8_t, 6>;
// "AA-BB-CC-DD-EE-FF": upper-case digits, dashes between.
std::string MacText(const MacAddress& address);
// Six pairs of hex digits in either case, each pair after the first behind a
// '-' or a ':'; none for anything else.
std::optional<MacAddress> ParseMacText(std::string_view text);

}  // namespace tessaly::platform
