/*
 * Supplies the hidden SSID dialog's texts and enforces its limit in bytes, not characters.
 */
#include "sitesurvey/hidden_ssid.h"

#include "editor/profile_commit.h"

namespace tessaly::sitesurvey {

namespace {
bool IsContinuationByte(char c) {
  return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}
}  // namespace

HiddenSsidTexts HiddenSsidDialogTexts(resources::Language language) {
  return {" ", resources::LoadString(resources::str::kPleaseEnterSsid, language),
          resources::LoadString(resources::str::kOkButton, language),
          resources::LoadString(resources::str::kCancelButton, language)};
}

std::optional<std::string> HiddenSsidProblem(std::string_view ssid, resources::Language language) {
  if (ssid.size() > kMaxHiddenSsidBytes) return editor::TooManyBytesText(kMaxHiddenSsidBytes, language);
  if (ssid.empty()) return resources::LoadString(resources::str::kPleaseEnterSsid, language);
  return std::nullopt;
}

std::string FitHiddenSsid(std::string_view text) {
  if (text.size() <= kMaxHiddenSsidBytes) return std::string(text);
  // If the byte at the cut continues a character, the cut moves back to that character's first
  // byte. With 31 ASCII letters and a two-byte letter, byte 32 is a continuation byte, so the
  // result keeps 31 bytes.
  std::size_t end = kMaxHiddenSsidBytes;
  while (end > 0 && IsContinuationByte(text[end])) --end;
  return std::string(text.substr(0, end));
}

}  // namespace tessaly::sitesurvey
