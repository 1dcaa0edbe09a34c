#pragma once
// The --wep-key option as the commands that take keys read it:
// SLOT:hex:DIGITS or SLOT:ascii:TEXT, with the key fields' own limits.
#include <array>
#include <optional>
#include <string>

#include "security/key_rules.h"

namespace tessaly::cli {

struct WepKeyOption {
  int form = security::kWepFormHex;
  std::string text;  // hex digits in lower case, or the ASCII text
};

using WepKeyOptions = std::array<std::optional<WepKeyOption>, security::kWepSlotCount>;

// Stores the key of `spec` in its slot of `keys`; a usage error text when it
// is malformed. The text may itself hold colons.
std::optional<std::string> ParseWepKeyOption(const std::string& spec, WepKeyOptions& keys);

// --tx-key SLOT: 1 to 4.
std::optional<int> ParseKeySlot(const std::string& text);

}  // namespace tessaly::cli
