#pragma once
// The System Configuration page of the profile editor as plain logic: its
// field values, how they come from and go into a profile, the SSIDs of the
// last scan it offers and the channel entry it selects. The window shows
// these values; the editor's OK routine stores them.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/byte_order.h"
#include "profiles/profile_fields.h"

namespace tessaly::editor {

namespace sys_config_ids {
inline constexpr int kNameLabel = 1215;
inline constexpr int kName = 1061;
inline constexpr int kSsidLabel = 1216;
inline constexpr int kSsid = 1062;
inline constexpr int kPowerGroup = 1200;
inline constexpr int kCam = 1016;
inline constexpr int kPsm = 1017;
inline constexpr int kCamOnAcPower = 1066;
inline constexpr int kNetworkTypeLabel = 1201;
inline constexpr int kNetworkType = 1031;
inline constexpr int kPreambleLabel = 1092;
inline constexpr int kPreamble = 1027;
inline constexpr int kTxPowerLabel = 1202;
inline constexpr int kTxPower = 1030;
inline constexpr int kUseRts = 1069;
inline constexpr int kRtsSlider = 1028;
inline constexpr int kRtsEdit = 1067;
inline constexpr int kUseFrag = 1070;
inline constexpr int kFragSlider = 1029;
inline constexpr int kFragEdit = 1068;
inline constexpr int kChannelLabel = 1073;
inline constexpr int kChannel = 1032;
}  // namespace sys_config_ids

// Name and SSID fields take at most this many characters (the SSID: bytes).
inline constexpr std::size_t kMaxNameCharacters = 32;
inline constexpr std::size_t kMaxSsidBytes = 32;
// Slider steps of both thresholds.
inline constexpr int kThresholdLineStep = 32;
inline constexpr int kThresholdPageStep = 256;

// List positions of the page's drop-down lists.
enum class PreamblePosition : int { Auto = 0, Long = 1 };
enum class PowerChoice : std::uint32_t { ConstantlyAwake = 0, PowerSaving = 1 };

// The page's fields with their start values.
struct SysConfigValues {
  std::uint32_t powerMode = 0;    // PowerChoice
  int preamblePosition = 0;       // PreamblePosition
  std::uint32_t networkType = 1;  // list position: 0 ad hoc, 1 infrastructure
  int rtsThreshold = static_cast<int>(profiles::kRtsThresholdMax);
  int fragThreshold = static_cast<int>(profiles::kFragThresholdMax);
  bool camOnAcPower = false;
  bool useFrag = false;
  bool useRts = false;
  std::uint32_t txPower = 0;  // list position, 0 Auto
  std::string name;
  std::string ssid;
  std::string channelText = "-1";

  bool operator==(const SysConfigValues&) const = default;
};

// Loading: a stored 2 (automatic) or anything unknown is Auto, 0 is Long.
int PreamblePositionOf(std::uint32_t storedPreamble);
// Storing: Long is 0, anything else automatic (2).
std::uint32_t StoredPreambleOf(int position);
// Loading "PSMode": 2 is power saving too, above 2 constantly awake.
std::uint32_t PowerChoiceOf(std::uint32_t storedPsMode);

// The page's values of a loaded profile.
SysConfigValues SysConfigOf(const profiles::StationProfile& profile);
// Writes the page's values into the profile; the channel only when the
// channel text is a number.
void StoreSysConfig(const SysConfigValues& values, profiles::StationProfile& profile);

// The SSID list: the current SSID first (when there is one), then each
// scanned network's SSID unless an entry already begins with it (letter
// case aside).
std::vector<std::string> SsidChoices(std::string_view currentSsid, tessaly::Bytes bssList);
// The channel list's entries in decimal.
std::vector<std::string> ChannelEntries(std::uint32_t regionCode, std::uint32_t wirelessMode);
// The entry selected for a channel text: the first that begins with it,
// else the first entry.
std::size_t ChannelSelection(const std::vector<std::string>& entries, std::string_view channelText);

// Characters of UTF-8 text (the name limit counts characters).
std::size_t Utf8Characters(std::string_view text);
// The longest beginning of `text` of at most `maxBytes` bytes that does not
// cut a UTF-8 character.
std::string_view Utf8Prefix(std::string_view text, std::size_t maxBytes);

}  // namespace tessaly::editor
