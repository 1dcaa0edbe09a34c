/*
 * Converts between bytes and hexadecimal text in both directions. The readers build on
 * HexDigitValue, which alone decides what a digit is, and give nullopt for the whole text at the
 * first bad character; the writers build on AppendByte and differ in the digit table they pass.
 */
#include "platform/hex_text.h"

#include <algorithm>

namespace tessaly::platform {
namespace {

constexpr char kLowerDigits[] = "0123456789abcdef";
constexpr char kUpperDigits[] = "0123456789ABCDEF";

// The high half goes first: 0x2F gives '2', then 'f' or 'F' depending on the table.
void AppendByte(std::string& text, std::uint8_t byte, const char* digits) {
  text.push_back(digits[byte >> 4]);
  text.push_back(digits[byte & 0x0F]);
}

// The caller must make sure that at + 1 is inside the text; both callers check the length
// beforehand.
std::optional<std::uint8_t> ByteAt(std::string_view text, std::size_t at) {
  const auto high = HexDigitValue(text[at]);
  const auto low = HexDigitValue(text[at + 1]);
  if (!high || !low) return std::nullopt;
  return static_cast<std::uint8_t>((*high << 4) | *low);
}

}  // namespace

bool IsHexDigit(char c) {
  return HexDigitValue(c).has_value();
}

// True for an empty text, so a caller that needs digits has to check for that itself.
bool IsHexText(std::string_view text) {
  return std::all_of(text.begin(), text.end(), IsHexDigit);
}

std::optional<unsigned> HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return static_cast<unsigned>(c - '0');
  if (c >= 'a' && c <= 'f') return static_cast<unsigned>(c - 'a' + 10);
  if (c >= 'A' && c <= 'F') return static_cast<unsigned>(c - 'A' + 10);
  return std::nullopt;
}

char UpperHexDigit(unsigned value) {
  return kUpperDigits[value & 0x0F];
}

std::optional<std::uint32_t> ParseHexWord(std::string_view text) {
  std::string_view digits = text;
  // A bare "0x" is too short to lose its prefix and then fails on the 'x'.
  if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) digits.remove_prefix(2);
  // Eight digits fill 32 bits exactly; a ninth would push the first one out of the value.
  if (digits.empty() || digits.size() > 8) return std::nullopt;
  std::uint32_t value = 0;
  for (char c : digits) {
    const auto digit = HexDigitValue(c);
    if (!digit) return std::nullopt;
    // "1F" goes from 1 to 1 * 16 + 15 = 31.
    value = (value << 4) | *digit;
  }
  return value;
}

std::string HexEscape(std::uint8_t byte) {
  std::string text = "\\x";
  AppendByte(text, byte, kUpperDigits);
  return text;
}

std::string LowerHex(std::span<const std::uint8_t> bytes) {
  std::string text;
  text.reserve(bytes.size() * 2);
  for (const std::uint8_t byte : bytes) AppendByte(text, byte, kLowerDigits);
  return text;
}

// An empty text is valid and gives no bytes, which differs from nullopt.
std::optional<std::vector<std::uint8_t>> ParseHexBytes(std::string_view text) {
  if (text.size() % 2 != 0) return std::nullopt;
  std::vector<std::uint8_t> bytes;
  bytes.reserve(text.size() / 2);
  for (std::size_t at = 0; at < text.size(); at += 2) {
    const auto byte = ByteAt(text, at);
    if (!byte) return std::nullopt;
    bytes.push_back(*byte);
  }
  return bytes;
}

std::string MacText(const MacAddress& address) {
  std::string text;
  // Six pairs and five dashes: 6 * 2 + 5 = 17.
  text.reserve(17);
  for (std::size_t i = 0; i < address.size(); ++i) {
    if (i > 0) text.push_back('-');
    AppendByte(text, address[i], kUpperDigits);
  }
  return text;
}

std::optional<MacAddress> ParseMacText(std::string_view text) {
  MacAddress address{};
  // 6 * 3 - 1 = 17 characters, since the first pair has no separator. This exact length keeps the
  // indexing below in range.
  if (text.size() != address.size() * 3 - 1) return std::nullopt;
  for (std::size_t i = 0; i < address.size(); ++i) {
    const std::size_t at = i * 3;
    // Each separator is checked on its own, so a text mixing '-' and ':' is accepted.
    if (i > 0 && text[at - 1] != '-' && text[at - 1] != ':') return std::nullopt;
    const auto byte = ByteAt(text, at);
    if (!byte) return std::nullopt;
    address[i] = *byte;
  }
  return address;
}

}  // namespace tessaly::platform
