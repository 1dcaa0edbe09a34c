#pragma once
// Names compared without regard to the case of ASCII letters, as the
// registry compares key and value names, and text turned to one case; other
// bytes stay as they are, whatever the locale.
#include <string>
#include <string_view>

namespace tessaly::platform {

// An ASCII letter in lower case (FoldAsciiCase) or upper case; any other
// byte as it is. Inline: registry reads fold whole key paths with it.
inline char FoldAsciiCase(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}
char UpperAsciiLetter(char c);
std::string AsciiLowerCase(std::string_view text);
std::string AsciiUpperCase(std::string_view text);

bool EqualsIgnoringCase(std::string_view a, std::string_view b);
bool StartsWithIgnoringCase(std::string_view text, std::string_view prefix);
// Negative, zero or positive, as a before, equal to or after b.
int CompareIgnoringCase(std::string_view a, std::string_view b);

}  // namespace tessaly::platform
