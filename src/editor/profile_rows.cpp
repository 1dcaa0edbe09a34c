/*
 * Turns a profile's values into the texts of its list row, and holds the list's small rules for
 * channels, new names, the icon and the selection. A row is built either from raw registry values,
 * where an unreadable value leaves its text empty, or from a profile the editor has just stored.
 * Both ways share the same text functions but word the 802.1X mark differently. Nothing here keeps
 * state or writes to the registry or the view; callers pass in what they read and act on the
 * result.
 */
#include "editor/profile_rows.h"

#include <algorithm>
#include <array>

#include "platform/ascii_case.h"
#include "platform/stored_number.h"
#include "profiles/profile_rules.h"

namespace tessaly::editor {

namespace {

namespace str = resources::str;

// The mark as the list fill writes it, in every language.
constexpr std::string_view kFixedDot1xMark = "- Use 802.1X";
// Cut from a name before its number is read. It is not derived from the prefix text, so the two
// have to be kept in step by hand.
constexpr std::size_t kDefaultPrefixLength = 4;

constexpr std::uint32_t kAuthenTypeOpen = 0;
constexpr std::uint32_t kAuthenTypeShared = 1;

// The list's text of each authentication mode 0-7.
constexpr std::array<resources::StringId, 8> kAuthenticationTexts = {
    str::kOpen, str::kShared, str::kBlank, str::kWpa, str::kWpaPsk, str::kWpaNone, str::kWpa2, str::kWpa2Psk};

// Any other mode is listed as Open.
std::uint32_t ListedMode(std::uint32_t authenType) {
  // Mode 9 becomes 0, for example. This also keeps the result a valid index into
  // kAuthenticationTexts.
  return authenType < kAuthenticationTexts.size() ? authenType : kAuthenTypeOpen;
}

std::string Text(resources::StringId id, resources::Language language) {
  return resources::LoadString(id, language);
}

// The pointer refers into `values` and is good only while that vector is alive and unchanged; null
// means no such value.
const platform::RegValue* FindValue(const std::vector<platform::RegValue>& values, profiles::ProfileValue which) {
  const std::string_view name = profiles::ValueName(which);
  for (const platform::RegValue& value : values) {
    if (profiles::SameRegistryName(value.name, name)) return &value;
  }
  return nullptr;
}

// A number value as the list reads it: text of at most 127 bytes starting
// with a digit; anything else cannot be read.
std::optional<std::uint32_t> ReadNumber(const std::vector<platform::RegValue>& values, profiles::ProfileValue which) {
  const platform::RegValue* value = FindValue(values, which);
  // A number stored under another registry type counts as missing, not as something to convert.
  if (!value || value->type != platform::RegType::Sz) return std::nullopt;
  const std::string text = value->AsText();
  if (text.size() > profiles::kMaxProfileTextBytes) return std::nullopt;
  return platform::ReadNumberOrAbsent(text);
}

// Overlong text is refused whole, not cut to the limit.
std::optional<std::string> ReadText(const std::vector<platform::RegValue>& values, profiles::ProfileValue which) {
  const platform::RegValue* value = FindValue(values, which);
  if (!value || value->type != platform::RegType::Sz) return std::nullopt;
  std::string text = value->AsText();
  if (text.size() > profiles::kMaxProfileTextBytes) return std::nullopt;
  return text;
}

}  // namespace

// Profile names follow the comparison used for registry names, so the list and the store agree on
// which names are the same.
bool SameProfileName(std::string_view a, std::string_view b) {
  return profiles::SameRegistryName(a, b);
}

// LEAP takes the place of the Open text and is ignored for the other listed modes. Mode 9 with
// LEAP on therefore reads as LEAP, because it is first mapped to Open.
std::string AuthenticationKindText(std::uint32_t authenType, bool leap, resources::Language language) {
  const std::uint32_t auth = ListedMode(authenType);
  return Text(auth == kAuthenTypeOpen && leap ? str::kLeap : kAuthenticationTexts[auth], language);
}

std::string Dot1xMarkText(std::uint32_t authenType, Dot1xMark mark, resources::Language language) {
  // Modes from 2 up get no mark, whatever the caller asks for.
  if (ListedMode(authenType) > kAuthenTypeShared) return {};
  if (mark == Dot1xMark::FixedText) return std::string(kFixedDot1xMark);
  if (mark == Dot1xMark::StringText) return Text(str::kUse8021x, language);
  return {};
}

// The blank between the two parts stays even when the mark is empty, so an unmarked text ends in a
// blank.
std::string AuthenticationText(std::uint32_t authenType, bool leap, Dot1xMark mark, resources::Language language) {
  return AuthenticationKindText(authenType, leap, language) + " " + Dot1xMarkText(authenType, mark, language);
}

std::string EncryptionText(std::uint32_t encryption, resources::Language language) {
  switch (encryption) {
    case 0:
      return Text(str::kWep, language);
    case 1:
      return Text(str::kNone, language);
    case 4:
      return Text(str::kTkip, language);
    case 6:
      return Text(str::kAes, language);
    // An unknown number gives an empty text here, unlike an unknown authentication mode, which is
    // listed as Open.
    default:
      return {};
  }
}

// ChannelColumnText compares this text with the Infrastructure string, so both must be made in the
// same language.
std::string NetworkTypeText(std::uint32_t networkType, resources::Language language) {
  switch (networkType) {
    case 0:
      return Text(str::kAdHoc, language);
    case 1:
      return Text(str::kInfrastructure, language);
    case 2:
      return Text(str::kAuto, language);
    default:
      return {};
  }
}

std::string ChannelColumnText(std::string_view channelText, std::string_view networkTypeText,
                              resources::Language language) {
  // Compared as text, as the list compares it: the row's type column.
  if (SameProfileName(networkTypeText, Text(str::kInfrastructure, language))) return Text(str::kAuto, language);
  // Ad hoc, automatic and unreadable network types keep the channel given; it may be empty.
  return std::string(channelText);
}

StoredRowValues StoredRowValuesOf(const profiles::StationProfile& p) {
  // The values are matched to the fields of StoredRowValues by position, so a change of order
  // there must be repeated here.
  return {p.name,       p.ssid,       std::to_string(p.channel), p.authenType, p.leapEnabled, p.use8021x,
          p.encryption, p.networkType};
}

// Builds the row straight from the stored profile, without asking whether a supplicant is
// available and without correcting the channel.
ProfileRow RowAfterEditor(const StoredRowValues& s, resources::Language language) {
  ProfileRow row;
  row.name = s.name;
  row.ssid = s.ssid;
  const bool marked = s.authenType <= kAuthenTypeShared && s.use8021x != 0;
  row.authentication =
      AuthenticationText(s.authenType, s.leapEnabled != 0, marked ? Dot1xMark::StringText : Dot1xMark::None, language);
  row.encryption = EncryptionText(s.encryption, language);
  row.networkType = NetworkTypeText(s.networkType, language);
  // Needs row.networkType, so the type has to be filled in first.
  row.channel = ChannelColumnText(s.channelText, row.networkType, language);
  return row;
}

ProfileRow RowFromStoredValues(std::string_view name, const std::vector<platform::RegValue>& values,
                               std::optional<std::string> channelText, bool supplicantAvailable,
                               resources::Language language) {
  using profiles::ProfileValue;
  ProfileRow row;
  row.name = std::string(name);
  row.ssid = ReadText(values, ProfileValue::Ssid).value_or(std::string());
  // An AuthenType that cannot be read leaves the column empty, while a readable but unknown number
  // is shown as Open.
  if (const auto auth = ReadNumber(values, ProfileValue::AuthenType)) {
    // Mapped before the checks below, so that a stored 9 is treated as mode 0 for the 802.1X mark
    // and for LEAP as well.
    const std::uint32_t authenType = ListedMode(*auth);
    bool dot1x = false;
    // Without a supplicant the mark is withheld even if the profile has 802.1X switched on.
    if (supplicantAvailable && authenType <= kAuthenTypeShared)
      dot1x = ReadNumber(values, ProfileValue::Use8021x).value_or(0) != 0;
    const bool leap = authenType == kAuthenTypeOpen && ReadNumber(values, ProfileValue::LeapEnabled).value_or(0) != 0;
    row.authentication = AuthenticationText(authenType, leap, dot1x ? Dot1xMark::FixedText : Dot1xMark::None, language);
  }
  if (const auto encryption = ReadNumber(values, ProfileValue::Encryption))
    row.encryption = EncryptionText(*encryption, language);
  if (const auto networkType = ReadNumber(values, ProfileValue::NetworkType))
    row.networkType = NetworkTypeText(*networkType, language);
  row.channel = ChannelColumnText(channelText.value_or(std::string()), row.networkType, language);
  return row;
}

// Nothing means that the channel stays: it is allowed, or there is no list to judge it by. With 1,
// 6 and 11 allowed, 6 gives nothing and 13 gives 1, the first entry.
std::optional<std::uint32_t> CorrectedChannel(std::uint32_t storedChannel, const std::vector<std::uint32_t>& allowed) {
  if (allowed.empty() || std::find(allowed.begin(), allowed.end(), storedChannel) != allowed.end()) return std::nullopt;
  return allowed.front();
}

// Proposes one more than the highest number in use: 3 and 7 lead to 8, and gaps are not filled.
// With no matching name it starts at 1.
std::string NextDefaultProfileName(const std::vector<std::string>& names, resources::Language language) {
  const std::string prefix = Text(str::kDefaultProfilePrefix, language);
  std::optional<std::uint32_t> highest;
  for (const std::string& name : names) {
    // The name is put in capitals but the prefix is not, so the string table's prefix must already
    // be in capitals to match.
    const std::string upper = platform::AsciiUpperCase(name);
    if (upper.rfind(prefix, 0) != 0) continue;
    // The first four characters go, whatever the prefix's length.
    const std::uint32_t number = platform::LeadingDigits(std::string_view(upper).substr(kDefaultPrefixLength));
    highest = std::max(highest.value_or(0), number);
  }
  // The highest number saturates rather than wrapping to 0.
  const std::uint32_t next = !highest ? 1 : (*highest == UINT32_MAX ? UINT32_MAX : *highest + 1);
  return profiles::TrimBlanks(prefix + std::to_string(next));
}

// An unknown connection state counts as not connected. A row without an SSID accepts whatever
// network the card is on; otherwise the SSIDs must be equal to the letter, and an unknown current
// SSID does not match.
RowIcon ActiveRowIcon(std::optional<bool> connected, bool profileActivated, std::string_view rowSsid,
                      std::optional<std::string> currentSsid) {
  if (!connected.value_or(false) || !profileActivated) return RowIcon::NotConnected;
  if (rowSsid.empty() || (currentSsid && rowSsid == *currentSsid)) return RowIcon::Connected;
  return RowIcon::NotConnected;
}

// `remaining` is the count after the removal. Of three rows, removing index 0 selects 0, the row
// that moved up; removing index 2 leaves two rows and selects 1, the new last one.
std::optional<std::size_t> SelectionAfterDelete(std::size_t remaining, std::size_t removed) {
  if (remaining == 0) return std::nullopt;
  return removed < remaining ? removed : remaining - 1;
}

}  // namespace tessaly::editor
