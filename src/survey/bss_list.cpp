/*
 * Turns the driver's raw scan buffer into rows of display text and maps between channels,
 * frequencies and regions. WalkBssList cuts the buffer into entries, and DescribeEntry makes a row
 * from one entry, taking its encryption and authentication texts from the flags ScanElements finds
 * in the WPA and RSN elements. ClassifyAuthentication later reads the class back out of that
 * authentication text, so the two must agree on its wording. The entries are views into the
 * caller's buffer, which must outlive them. The only shared state is constant tables.
 */
#include "survey/bss_list.h"

#include <algorithm>

namespace tessaly::survey {
namespace {

using resources::Language;
using resources::LoadString;

constexpr int kStrUnknown = 107;
constexpr int kStrAdHoc = 120;
constexpr int kStrInfrastructure = 121;
constexpr int kStrAuto = 122;
constexpr int kStrNone = 123;
constexpr int kStrWep = 124;

constexpr std::uint8_t kElementWpa = 221;
constexpr std::uint8_t kElementRsn = 48;
// Both minimums are compared with the element's length byte, which leaves out the identifier and
// length bytes. They cover everything up to one pairwise suite: for WPA 4 (OUI and type) + 2
// (version) + 4 (group) + 2 (count) + 4 (suite) = 16; RSN lacks the first 4, giving 12.
constexpr std::size_t kMinWpaElementLength = 16;
constexpr std::size_t kMinRsnElementLength = 12;
constexpr std::array<std::uint8_t, 3> kWpaOui = {0x00, 0x50, 0xF2};
constexpr std::array<std::uint8_t, 3> kRsnOui = {0x00, 0x0F, 0xAC};
constexpr std::uint8_t kWpaOuiType = 0x01;

constexpr std::array<ChannelRow, kChannelTableSize> MakeChannelTable() {
  std::array<ChannelRow, kChannelTableSize> table{};
  std::size_t i = 0;
  for (std::uint32_t channel = 1; channel <= 13; ++channel) table[i++] = {channel, 2412000 + 5000 * (channel - 1)};
  // Channel 14 lies off the 5 MHz grid: channel 13 is at 2472000 kHz, and one more step would give
  // 2477000.
  table[i++] = {14, 2484000};
  constexpr std::uint32_t k5GHz[] = {34,  36,  38,  40,  42,  44,  46,  48,  52,  56,  60,  64,  100, 104,
                                     108, 112, 116, 120, 124, 128, 132, 136, 140, 149, 153, 157, 161};
  for (std::uint32_t channel : k5GHz) table[i++] = {channel, 5000000 + 5000 * channel};
  return table;
}
constexpr std::array<ChannelRow, kChannelTableSize> kChannelTable = MakeChannelTable();
// Checks that the rows fill the table exactly: a table size that is too large would leave zero
// rows at the back, while one too small already fails in the constant evaluation.
static_assert(kChannelTable.back().channel == 161 && kChannelTable.back().frequency_khz == 5805000);

// Entry cut to its own Length: a caller may hand a longer span.
Bytes OwnBytes(Bytes entry) {
  const std::size_t length = ReadU32Le(entry, kEntryLengthOffset);
  return entry.first(std::min(entry.size(), length));
}

std::uint8_t ByteAt(Bytes bytes, std::size_t offset) {
  return offset < bytes.size() ? bytes[offset] : 0;
}

bool SuiteHasOui(Bytes element, std::size_t offset, const std::array<std::uint8_t, 3>& oui) {
  // Four bytes are required although the OUI has three, because callers go on to read the suite
  // type at offset + 3.
  return FieldFits(element, offset, 4) && std::equal(oui.begin(), oui.end(), element.begin() + offset);
}

// Flags are only ever set, so group and pairwise ciphers, and those of several elements, add up.
// Other types are ignored.
void NoteCipher(std::uint8_t type, BssSecurity& security) {
  if (type == 2) security.tkip = true;
  if (type == 3) security.wrap = true;
  if (type == 4) security.ccmp = true;
}

struct SuiteLayout {
  std::array<std::uint8_t, 3> oui;
  std::size_t group_offset;  // from the identifier byte; counts and lists follow it
  bool rsn;
};

// Reads group, pairwise and first key-management suite of one WPA or RSN
// element. Returns false when the whole scan must stop. Reads stay inside the
// element (already cut to the element area).
bool ScanSuites(Bytes element, const SuiteLayout& layout, bool infrastructure, BssSecurity& security) {
  // A foreign group suite is the one case that stops the entry's scan. Later gaps return true,
  // keeping the flags noted so far and letting the scan go on to the next element.
  if (!SuiteHasOui(element, layout.group_offset, layout.oui)) return false;
  NoteCipher(element[layout.group_offset + 3], security);

  const std::size_t pairwise_count_offset = layout.group_offset + 4;
  if (!FieldFits(element, pairwise_count_offset, 2)) return true;
  const std::size_t pairwise_count = ReadU16Le(element, pairwise_count_offset);
  const std::size_t pairwise_start = pairwise_count_offset + 2;
  for (std::size_t i = 0; i < pairwise_count; ++i) {
    // With RSN the group suite is at 4, the pairwise count at 8 and the list at 10. Two suites
    // stand at 10 and 14, which puts the key-management count at 18 and its first suite at 20. An
    // inflated count is harmless to the loop, which breaks at the first suite that does not fit.
    const std::size_t suite = pairwise_start + 4 * i;
    if (!SuiteHasOui(element, suite, layout.oui)) break;
    NoteCipher(element[suite + 3], security);
  }

  // The key-management count stands after the whole pairwise list, even when
  // the loop above stopped early at a foreign suite.
  const std::size_t akm_count_offset = pairwise_start + 4 * pairwise_count;
  if (!FieldFits(element, akm_count_offset, 2) || ReadU16Le(element, akm_count_offset) == 0) return true;
  const std::size_t akm = akm_count_offset + 2;
  if (!SuiteHasOui(element, akm, layout.oui)) return true;
  const std::uint8_t type = element[akm + 3];
  // Type 1 is 802.1X. Types 0 and 2 count as a pre-shared key in an infrastructure network and as
  // the "none" variant in an ad hoc one. Other types set no flag.
  if (type == 1) {
    (layout.rsn ? security.wpa2 : security.wpa) = true;
  } else if (type == 0 || type == 2) {
    if (layout.rsn) {
      (infrastructure ? security.wpa2_psk : security.wpa2_none) = true;
    } else {
      (infrastructure ? security.wpa_psk : security.wpa_none) = true;
    }
  }
  return true;
}

// Appends `part` when `present`, separated by ';' from what is already there.
void AppendIf(std::string& text, bool present, std::string_view part) {
  if (!present) return;
  if (!text.empty()) text += ';';
  text += part;
}

std::string SsidText(Bytes entry) {
  // The whole 32-byte field must fit, so that any declared length, once capped at 32, stays inside
  // the entry.
  if (!FieldFits(entry, kEntrySsidOffset, 32)) return {};
  const std::size_t declared = std::min<std::size_t>(ReadU32Le(entry, kEntrySsidLengthOffset), 32);
  const auto* begin = entry.data() + kEntrySsidOffset;
  const auto* end = std::find(begin, begin + declared, std::uint8_t{0});
  return std::string(begin, end);
}

// "%02X-%02X-%02X-%02X-%02X-%02X" of the six MacAddress bytes.
std::string BssidText(Bytes entry) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  // The string starts as 17 dashes and each byte overwrites positions 3i and 3i + 1, leaving the
  // separators at 2, 5, 8, 11 and 14. Bytes beyond a short entry show as 00.
  std::string text(17, '-');
  for (std::size_t i = 0; i < 6; ++i) {
    const std::uint8_t byte = ByteAt(entry, kEntryMacOffset + i);
    text[3 * i] = kDigits[byte >> 4];
    text[3 * i + 1] = kDigits[byte & 0x0F];
  }
  return text;
}

int NetworkTypeString(std::uint32_t infrastructure_mode) {
  switch (infrastructure_mode) {
    case 0:
      return kStrAdHoc;
    case 1:
      return kStrInfrastructure;
    case 2:
      return kStrAuto;
    default:
      return kStrUnknown;  // a mode the driver should never report
  }
}

}  // namespace

// Two straight lines of 2.6 points per dBm, in integers with the multiplication first so the
// fraction is not lost early. For example, -51 gives 29 * 26 / 10 + 24 = 99, -80 gives 24, -81
// gives 9 * 26 / 10 = 23 and -90 gives 0.
int SignalPercent(std::int32_t rssi) {
  if (rssi >= -50) return 100;
  if (rssi >= -80) return (rssi + 80) * 26 / 10 + 24;
  if (rssi >= -90) return (rssi + 90) * 26 / 10;
  return 0;
}

const std::array<ChannelRow, kChannelTableSize>& ChannelTable() {
  return kChannelTable;
}

// Only an exact kHz value matches; there is no rounding to the nearest channel.
std::optional<std::uint32_t> ChannelOfFrequency(std::uint32_t frequency_khz) {
  for (const ChannelRow& row : kChannelTable) {
    if (row.frequency_khz == frequency_khz) return row.channel;
  }
  return std::nullopt;
}

std::optional<std::uint32_t> FrequencyOfChannel(std::uint32_t channel) {
  for (const ChannelRow& row : kChannelTable) {
    if (row.channel == channel) return row.frequency_khz;
  }
  return std::nullopt;
}

std::vector<std::uint32_t> AllowedChannels(std::uint32_t region_code, std::uint32_t wireless_mode) {
  struct Range {
    std::uint32_t first, last;
  };
  // Indexed by region code; a code past the end falls back to channels 1 to 11. The region limits
  // only these channels, not the 5 GHz list below.
  static constexpr Range kRegions[] = {{1, 11}, {1, 11}, {1, 13}, {10, 11}, {10, 13}, {14, 14}, {1, 14}, {3, 9}};
  static constexpr std::uint32_t k5GHz[] = {36, 40, 44, 48, 52, 56, 60, 64, 149, 153, 157, 161};
  std::vector<std::uint32_t> channels;
  // Mode 2 gives the 5 GHz channels alone, mode 3 both bands, and any other mode only the region's
  // range. The 5 GHz channels go last, so the result is in ascending order.
  if (wireless_mode != 2) {
    const Range range = region_code < std::size(kRegions) ? kRegions[region_code] : Range{1, 11};
    for (std::uint32_t channel = range.first; channel <= range.last; ++channel) channels.push_back(channel);
  }
  if (wireless_mode == 2 || wireless_mode == 3) channels.insert(channels.end(), std::begin(k5GHz), std::end(k5GHz));
  return channels;
}

std::vector<Bytes> WalkBssList(Bytes buffer) {
  std::vector<Bytes> entries;
  const std::uint32_t count = ReadU32Le(buffer, 0);
  std::size_t offset = 4;
  // Every entry takes at least the short form's size, so the buffer bounds
  // the walk whatever the count says.
  for (std::uint32_t i = 0; i < count; ++i) {
    if (!FieldFits(buffer, offset, kShortEntrySize)) break;
    const std::size_t length = ReadU32Le(buffer, offset);
    // Besides rejecting stunted entries, this guarantees that the offset moves on: a Length of 0
    // would otherwise yield the same entry again and again.
    if (length < kShortEntrySize) break;
    // Lengths 105 to 115 are neither the short form nor long enough for the fixed part of the long
    // one.
    if (length > kShortEntrySize && length < kLongEntryFixedSize) break;
    if (!FieldFits(buffer, offset, length)) break;
    entries.push_back(buffer.subspan(offset, length));
    offset += length;
  }
  return entries;
}

BssSecurity ScanElements(Bytes entry_span) {
  BssSecurity security;
  const Bytes entry = OwnBytes(entry_span);
  if (entry.size() < kLongEntryFixedSize) return security;  // short form: no elements
  const std::size_t ie_length = ReadU32Le(entry, kEntryIeLengthOffset);
  // IELength includes the 12 fixed bytes ahead of the elements, so 12 or less means there are
  // none.
  if (ie_length <= kFixedIeSize) return security;
  // The size check above keeps this subtraction from wrapping. A declared length beyond the entry
  // is cut to what is there.
  const Bytes area = entry.subspan(kEntryIeOffset, std::min(ie_length, entry.size() - kEntryIeOffset));
  // Any mode but 0 counts as infrastructure, automatic (2) included.
  const bool infrastructure = ReadU32Le(entry, kEntryInfrastructureOffset) != 0;

  std::size_t off = kFixedIeSize;
  while (area.size() > off + 3) {
    const std::uint8_t id = area[off];
    const std::size_t length = area[off + 1];
    // The two extra bytes are the identifier and the length byte. An element running past the area
    // is cut, and ScanSuites then checks its reads against the cut size.
    const Bytes element = area.subspan(off, std::min(length + 2, area.size() - off));
    if (id == kElementWpa && length >= kMinWpaElementLength) {
      // A vendor element this large that is not WPA ends the scan of the entry.
      if (!FieldFits(element, 2, 4) || !std::equal(kWpaOui.begin(), kWpaOui.end(), element.begin() + 2) ||
          element[5] != kWpaOuiType) {
        break;
      }
      if (!ScanSuites(element, {kWpaOui, 8, false}, infrastructure, security)) break;
    } else if (id == kElementRsn && length >= kMinRsnElementLength) {
      if (!ScanSuites(element, {kRsnOui, 4, true}, infrastructure, security)) break;
    }
    // An element at 12 with length 20 puts the next one at 34.
    off += length + 2;
    // A zero length byte after the first element marks the end of the elements.
    if (off + 1 < area.size() && area[off + 1] == 0) break;
  }
  return security;
}

BssRow DescribeEntry(Bytes entry_span, Language language) {
  const Bytes entry = OwnBytes(entry_span);
  BssRow row;
  row.ssid = SsidText(entry);
  row.bssid = BssidText(entry);
  row.signal = std::to_string(SignalPercent(ReadI32Le(entry, kEntryRssiOffset))) + "%";
  if (const auto channel = ChannelOfFrequency(ReadU32Le(entry, kEntryDsConfigOffset))) {
    row.channel = std::to_string(*channel);
  }

  const BssSecurity security = ScanElements(entry);
  // The privacy flag alone can only say WEP or none; ciphers named by the elements replace that
  // text. A TKIP group with CCMP pairwise shows as "TKIP;AES", and WRAP and CCMP share the one
  // "AES".
  row.encryption = LoadString(ReadU32Le(entry, kEntryPrivacyOffset) != 0 ? kStrWep : kStrNone, language);
  std::string ciphers;
  AppendIf(ciphers, security.tkip, "TKIP");
  AppendIf(ciphers, security.wrap || security.ccmp, "AES");
  if (!ciphers.empty()) row.encryption = std::move(ciphers);

  std::string methods;
  AppendIf(methods, security.wpa, "WPA");
  AppendIf(methods, security.wpa_psk, "WPA-PSK");
  AppendIf(methods, security.wpa_none, "WPA-NONE");
  AppendIf(methods, security.wpa2, "WPA2");
  AppendIf(methods, security.wpa2_psk, "WPA2-PSK");
  AppendIf(methods, security.wpa2_none, "WPA2-NONE");
  // No recognised key management gives the "unknown" text, even when the elements named ciphers.
  row.authentication = methods.empty() ? LoadString(kStrUnknown, language) : std::move(methods);

  row.network_type = LoadString(NetworkTypeString(ReadU32Le(entry, kEntryInfrastructureOffset)), language);
  return row;
}

BssSecurityClass ClassifyAuthentication(std::string_view authentication) {
  // The search is for substrings, so order matters: "WPA" is found in every method's text and
  // "WPA2" in "WPA2-PSK", and the longer names must come first. "WPA;WPA2-PSK" is classed as
  // Wpa2Psk, and "WPA2-NONE" falls to Wpa2.
  static constexpr struct {
    std::string_view text;
    BssSecurityClass security_class;
  } kOrder[] = {
      {"WPA2-PSK", BssSecurityClass::Wpa2Psk}, {"WPA2", BssSecurityClass::Wpa2}, {"WPA-PSK", BssSecurityClass::WpaPsk},
      {"WPA-NONE", BssSecurityClass::WpaNone}, {"WPA", BssSecurityClass::Wpa},
  };
  for (const auto& entry : kOrder) {
    if (authentication.find(entry.text) != std::string_view::npos) return entry.security_class;
  }
  return BssSecurityClass::None;
}

}  // namespace tessaly::survey
