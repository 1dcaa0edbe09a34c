#pragma once
// The profile list's rows as texts: what each column says for a profile,
// which icon marks the active profile, the name a new profile starts with,
// and which row is selected after a delete. Pure functions over values.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/registry.h"
#include "profiles/profile_fields.h"
#include "resources/string_table.h"

namespace tessaly::editor {

// Columns of the list, left to right.
enum class ProfileColumn : int { Name = 0, Ssid, Channel, Authentication, Encryption, NetworkType };
inline constexpr int kProfileColumnCount = 6;

struct ProfileRow {
  std::string name;
  std::string ssid;
  std::string channel;
  std::string authentication;
  std::string encryption;
  std::string networkType;

  bool operator==(const ProfileRow&) const = default;
};

// How the 802.1X mark is written: the rows filled from the store carry a
// fixed English text, the rows written after Add or Edit the string's.
enum class Dot1xMark : std::uint8_t { None, FixedText, StringText };

// "Open", "Shared", ... by authentication mode 0-7 (any other counts as
// Open; LEAP for a LEAP profile).
std::string AuthenticationKindText(std::uint32_t authenType, bool leap, resources::Language language);
// The 802.1X mark as written for the mode: only Open and Shared carry one.
std::string Dot1xMarkText(std::uint32_t authenType, Dot1xMark mark, resources::Language language);
// The kind, a blank, and the 802.1X mark or nothing.
std::string AuthenticationText(std::uint32_t authenType, bool leap, Dot1xMark mark, resources::Language language);
std::string EncryptionText(std::uint32_t encryption, resources::Language language);
std::string NetworkTypeText(std::uint32_t networkType, resources::Language language);
// The channel column: "Auto" for an infrastructure row, else the text.
std::string ChannelColumnText(std::string_view channelText, std::string_view networkTypeText,
                              resources::Language language);

// What the editor stored, as the list reads it back after OK.
struct StoredRowValues {
  std::string name;
  std::string ssid;
  std::string channelText;
  std::uint32_t authenType = 0;
  std::uint32_t leapEnabled = 0;
  std::uint32_t use8021x = 0;
  std::uint32_t encryption = 1;
  std::uint32_t networkType = 1;
};
StoredRowValues StoredRowValuesOf(const profiles::StationProfile& stored);

// The row written after Add or Edit: the 802.1X mark does not ask for the
// supplicant.
ProfileRow RowAfterEditor(const StoredRowValues& stored, resources::Language language);

// The row of one stored profile as the list fill reads it: each value on its
// own, an unreadable one an empty text. `channelText` is the profile's
// channel after the fill's correction (nullopt: unreadable).
ProfileRow RowFromStoredValues(std::string_view name, const std::vector<platform::RegValue>& values,
                               std::optional<std::string> channelText, bool supplicantAvailable,
                               resources::Language language);

// The fill's channel correction: a stored channel outside the allowed
// channels becomes the first allowed one (nullopt: keep the stored one).
std::optional<std::uint32_t> CorrectedChannel(std::uint32_t storedChannel, const std::vector<std::uint32_t>& allowed);

// "PROF" and one more than the highest number after that prefix (letter
// case aside) among `names`; "PROF1" when none has it. Numbers saturate.
std::string NextDefaultProfileName(const std::vector<std::string>& names, resources::Language language);

// The icon of the active profile's row: connected through it, or not.
enum class RowIcon : int { Connected = 0, NotConnected = 1 };
// `connected`: the card's answer (no answer counts as not connected);
// `currentSsid`: the network the card is on, asked only when needed.
RowIcon ActiveRowIcon(std::optional<bool> connected, bool profileActivated, std::string_view rowSsid,
                      std::optional<std::string> currentSsid);

// The row selected after the row at `removed` went, with `remaining` rows
// left; none when the list is empty.
std::optional<std::size_t> SelectionAfterDelete(std::size_t remaining, std::size_t removed);

// Names compare without regard to letter case everywhere.
bool SameProfileName(std::string_view a, std::string_view b);

}  // namespace tessaly::editor
