#pragma once
// Names compared without regard to the case of ASCII letters, as the
// registry compares key and value names; other bytes compare as they are,
// whatever the locale.
#include <string_view>

namespace tessaly::platform {

// Inline: registry reads fold whole key paths with it.
inline char FoldAsciiCase(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}
bool EqualsIgnoringCase(std::string_view a, std::string_view b);
// Negative, zero or positive, as a before, equal to or after b.
int CompareIgnoringCase(std::string_view a, std::string_view b);

}  // namespace tessaly::platform
