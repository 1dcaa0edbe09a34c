#include "cli/wep_key_option.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <string_view>

#include "cli/cli_text.h"

namespace tessaly::cli {
namespace {

constexpr std::size_t kMaxHexKey = 26;
constexpr std::size_t kMaxAsciiKey = 13;

bool IsHexKeyCharacter(char c) {
  // What the hexadecimal key fields let through: digits, A-F, a-f and x.
  return std::isxdigit(static_cast<unsigned char>(c)) != 0 || c == 'x' || c == 'X';
}

}  // namespace

std::optional<std::string> ParseWepKeyOption(const std::string& spec, WepKeyOptions& keys) {
  const std::size_t first = spec.find(':');
  const std::size_t second = first == std::string::npos ? first : spec.find(':', first + 1);
  if (second == std::string::npos) return "--wep-key takes SLOT:hex:DIGITS or SLOT:ascii:TEXT";
  const auto slot = ParseKeySlot(spec.substr(0, first));
  if (!slot) return "--wep-key: the slot is 1 to 4";
  const std::string form = spec.substr(first + 1, second - first - 1);
  WepKeyOption key;
  key.text = spec.substr(second + 1);
  if (form == "hex") {
    if (key.text.size() > kMaxHexKey) return "--wep-key: a hexadecimal key is at most 26 hex digits";
    const auto bad = std::find_if_not(key.text.begin(), key.text.end(), IsHexKeyCharacter);
    if (bad != key.text.end()) {
      // One byte of what may be a longer character: shown as \xHH unless it is plain ASCII.
      std::string shown = PrintableText(std::string_view(&*bad, 1));
      if (const auto byte = static_cast<unsigned char>(*bad); byte >= 0x80) {
        char hex[5];
        std::snprintf(hex, sizeof hex, "\\x%02X", byte);
        shown = hex;
      }
      return "--wep-key " + std::to_string(*slot) + ": '" + shown + "' is not a hex digit (position " +
             std::to_string(bad - key.text.begin() + 1) + ")";
    }
    // The hexadecimal fields turn typed letters to lower case.
    std::transform(key.text.begin(), key.text.end(), key.text.begin(),
                   [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); });
  } else if (form == "ascii") {
    if (key.text.size() > kMaxAsciiKey) return "--wep-key: an ASCII key is at most 13 characters";
    key.form = security::kWepFormAscii;
  } else {
    return "--wep-key: the form is hex or ascii";
  }
  keys[static_cast<std::size_t>(*slot - 1)] = key;
  return std::nullopt;
}

std::optional<int> ParseKeySlot(const std::string& text) {
  // Decimal digits only ("01" is slot 1), as the other numbers are read.
  if (text.empty() || text.size() > 9) return std::nullopt;
  int value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  if (value < 1 || value > static_cast<int>(security::kWepSlotCount)) return std::nullopt;
  return value;
}

}  // namespace tessaly::cli
