/*
 * Turns text into numbers; the two lenient readers share one digit loop, while the strict one
 * leaves parsing to from_chars.
 */
#include "platform/stored_number.h"

#include <cctype>
#include <charconv>
#include <limits>

namespace tessaly::platform {

namespace {

constexpr std::uint64_t kU32Max = std::numeric_limits<std::uint32_t>::max();

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

}  // namespace

std::optional<std::uint32_t> ReadNumberOrAbsent(std::string_view text) {
  if (text.empty() || !IsDigit(text.front())) return std::nullopt;
  return LeadingDigits(text);
}

std::uint32_t LeadingDigits(std::string_view text) {
  std::uint64_t value = 0;
  for (char c : text) {
    if (!IsDigit(c)) break;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
    // Checked after each digit, so value is at most 4294967295 before the next multiplication and
    // cannot overflow 64 bits: "4294967296" stops here and gives 4294967295.
    if (value > kU32Max) return static_cast<std::uint32_t>(kU32Max);
  }
  return static_cast<std::uint32_t>(value);
}

std::optional<std::int64_t> StrictNumber(std::string_view text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
  if (text.empty()) return std::nullopt;
  std::int64_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Parsing must reach the end of the trimmed text: "12abc" stops at the "a" and is refused. A
  // leading "+" is refused too, as from_chars accepts only a minus sign.
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace tessaly::platform
