#pragma once
// The hidden SSID dialog's rules: the texts it shows and what its OK accepts
// (1 to 32 bytes of UTF-8; blanks count as text).
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "resources/string_table.h"

namespace tessaly::sitesurvey {

inline constexpr std::size_t kMaxHiddenSsidBytes = 32;

struct HiddenSsidTexts {
  std::string title;  // a single blank in every language
  std::string prompt;
  std::string ok;
  std::string cancel;
};
HiddenSsidTexts HiddenSsidDialogTexts(resources::Language language);

// Why OK cannot close the dialog with `ssid` (the message to show), or none.
std::optional<std::string> HiddenSsidProblem(std::string_view ssid, resources::Language language);

// The longest start of `text` that fits the field without cutting a character.
std::string FitHiddenSsid(std::string_view text);

}  // namespace tessaly::sitesurvey
