/*
 * Converts a station profile to the System Configuration page's values and back, and builds the
 * SSID and channel choices the page offers. SysConfigOf brings stored numbers into the ranges the
 * controls can show, and StoreSysConfig limits the thresholds again on the way back. Some stored
 * values are folded together on loading, so loading and storing a profile can change it even when
 * the user edits nothing. The two UTF-8 helpers serve length limits counted in characters and in
 * bytes.
 */
#include "editor/sys_config.h"

#include <algorithm>

#include "driver/channel_plan.h"
#include "platform/ascii_case.h"
#include "platform/stored_number.h"
#include "scanlist/bss_list.h"

namespace tessaly::editor {

namespace {

constexpr std::uint32_t kStoredAutoPreamble = 2;
constexpr std::uint32_t kStoredLongPreamble = 0;
constexpr std::uint32_t kStoredPowerSaving = 1;
constexpr std::uint32_t kStoredFastPowerSaving = 2;

// UTF-8 bytes after the first of a character have the bit pattern 10xxxxxx.
bool IsContinuationByte(char c) {
  return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

}  // namespace

// Lossy for unknown values: a stored 1 loads as Auto, and StoredPreambleOf then writes 2.
int PreamblePositionOf(std::uint32_t storedPreamble) {
  return storedPreamble == kStoredLongPreamble ? static_cast<int>(PreamblePosition::Long)
                                               : static_cast<int>(PreamblePosition::Auto);
}

std::uint32_t StoredPreambleOf(int position) {
  return position == static_cast<int>(PreamblePosition::Long) ? kStoredLongPreamble : kStoredAutoPreamble;
}

// StoreSysConfig writes the result as it stands, so a stored 2 comes back as 1 and a stored 7 as
// 0.
std::uint32_t PowerChoiceOf(std::uint32_t storedPsMode) {
  if (storedPsMode == kStoredFastPowerSaving) return kStoredPowerSaving;
  if (storedPsMode > kStoredFastPowerSaving) return static_cast<std::uint32_t>(PowerChoice::ConstantlyAwake);
  return storedPsMode;
}

SysConfigValues SysConfigOf(const profiles::StationProfile& p) {
  SysConfigValues v;
  v.name = p.name;
  v.ssid = p.ssid;
  v.channelText = std::to_string(p.channel);
  v.networkType = p.networkType;
  v.preamblePosition = PreamblePositionOf(p.preambleType);
  v.powerMode = PowerChoiceOf(p.psMode);
  v.camOnAcPower = p.acPowerCam != 0;
  v.txPower = p.txPower;
  v.useRts = p.useRts != 0;
  // The limit is applied while the value is still unsigned, so a huge stored number cannot turn
  // negative in the cast.
  v.rtsThreshold = static_cast<int>(std::min(p.rtsThreshold, profiles::kRtsThresholdMax));
  v.useFrag = p.useFrag != 0;
  v.fragThreshold =
      static_cast<int>(std::clamp(p.fragThreshold, profiles::kFragThresholdMin, profiles::kFragThresholdMax));
  return v;
}

void StoreSysConfig(const SysConfigValues& v, profiles::StationProfile& p) {
  p.name = v.name;
  p.ssid = v.ssid;
  // Text that yields no number leaves the profile's previous channel in place.
  if (auto channel = platform::ReadNumberOrAbsent(v.channelText)) p.channel = *channel;
  p.networkType = v.networkType;
  p.preambleType = StoredPreambleOf(v.preamblePosition);
  p.psMode = v.powerMode;
  p.acPowerCam = v.camOnAcPower ? 1 : 0;
  p.txPower = v.txPower;
  p.useRts = v.useRts ? 1 : 0;
  // Clamped as a signed int first: -5 becomes 0 here, whereas a direct cast would make it a huge
  // unsigned number.
  p.rtsThreshold = static_cast<std::uint32_t>(std::clamp<int>(v.rtsThreshold, 0, profiles::kRtsThresholdMax));
  p.useFrag = v.useFrag ? 1 : 0;
  p.fragThreshold = static_cast<std::uint32_t>(std::clamp<int>(
      v.fragThreshold, static_cast<int>(profiles::kFragThresholdMin), static_cast<int>(profiles::kFragThresholdMax)));
}

std::vector<std::string> SsidChoices(std::string_view currentSsid, tessaly::Bytes bssList) {
  std::vector<std::string> choices;
  if (!currentSsid.empty()) choices.emplace_back(currentSsid);
  for (tessaly::Bytes entry : scanlist::WalkBssList(bssList)) {
    const std::string ssid = scanlist::DecodeEntry(entry).ssid;  // at most 32 bytes, cut at a NUL
    // The result depends on scan order: after "OfficeGuest" a scanned "Office" is left out, but
    // with "Office" first both are listed.
    const bool listed = std::any_of(choices.begin(), choices.end(), [&](const std::string& choice) {
      return platform::StartsWithIgnoringCase(choice, ssid);
    });
    if (!listed) choices.push_back(ssid);
  }
  return choices;
}

std::vector<std::string> ChannelEntries(std::uint32_t regionCode, std::uint32_t wirelessMode) {
  std::vector<std::string> entries;
  for (std::uint32_t channel : driver::AllowedChannels(regionCode, wirelessMode))
    entries.push_back(std::to_string(channel));
  return entries;
}

// With entries 36, 40, 44 the text "4" selects index 1. Empty text matches the first entry. An
// empty list also gives 0, so callers must check for entries before using the index.
std::size_t ChannelSelection(const std::vector<std::string>& entries, std::string_view channelText) {
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (std::string_view(entries[i]).substr(0, channelText.size()) == channelText) return i;
  }
  return 0;
}

std::size_t Utf8Characters(std::string_view text) {
  return static_cast<std::size_t>(
      std::count_if(text.begin(), text.end(), [](char c) { return !IsContinuationByte(c); }));
}

std::string_view Utf8Prefix(std::string_view text, std::size_t maxBytes) {
  if (text.size() <= maxBytes) return text;
  // text[end] is the first byte to be dropped. If it continues a character, the cut moves back to
  // that character's first byte: a two-byte character at offsets 31 and 32 with a limit of 32
  // gives a 31-byte prefix.
  std::size_t end = maxBytes;
  while (end > 0 && IsContinuationByte(text[end])) --end;
  return text.substr(0, end);
}

}  // namespace tessaly::editor
