/*
 * Folds, compares and orders text byte by byte; the equality and prefix tests share one
 * comparison, and bytes outside the ASCII letters pass through unchanged.
 */
#include "platform/ascii_case.h"

#include <algorithm>

namespace tessaly::platform {

char UpperAsciiLetter(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

std::string AsciiLowerCase(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), FoldAsciiCase);
  return out;
}

std::string AsciiUpperCase(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), UpperAsciiLetter);
  return out;
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  // With equal sizes the prefix test covers the whole text.
  return a.size() == b.size() && StartsWithIgnoringCase(a, b);
}

bool StartsWithIgnoringCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), text.begin(), [](char x, char y) {
           return FoldAsciiCase(x) == FoldAsciiCase(y);
         });
}

int CompareIgnoringCase(std::string_view a, std::string_view b) {
  const std::size_t common = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < common; ++i) {
    // Compared as unsigned, bytes from 0x80 up sort after ASCII even where char is signed.
    const auto left = static_cast<unsigned char>(FoldAsciiCase(a[i]));
    const auto right = static_cast<unsigned char>(FoldAsciiCase(b[i]));
    if (left != right) return left < right ? -1 : 1;
  }
  // When the common part is equal the shorter text comes first: "ab" against "ABC" gives -1.
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

}  // namespace tessaly::platform
