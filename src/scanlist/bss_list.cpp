/*
 * Reads and writes the driver's scan list: a 4-byte count followed by entries of varying length.
 * WalkBssList cuts the buffer into entries, DecodeEntry turns one into a BssEntry with the
 * security flags from ScanElements, and SecurityClassOf reduces those flags to one class.
 * EncodeEntry and EncodeBssList build the same layout in the other direction. The walked entries
 * are views into the caller's buffer, which must outlive them.
 */
#include "scanlist/bss_list.h"

#include <algorithm>

#include "driver/oid_catalog.h"

namespace tessaly::scanlist {
namespace {

// Both minimums count body bytes, without id and length. Version, group suite, pairwise count and
// one pairwise suite make 2 + 4 + 2 + 4 = 12; WPA puts 4 bytes of OUI and type in front, giving
// 16.
constexpr std::size_t kMinWpaElementLength = 16;
constexpr std::size_t kMinRsnElementLength = 12;
constexpr std::size_t kMaxElementBody = 255;

// Entry cut to its own Length: a caller may hand a longer span.
Bytes OwnBytes(Bytes entry) {
  const std::size_t length = ReadU32Le(entry, kEntryLengthOffset);
  return entry.first(std::min(entry.size(), length));
}

// Bytes past the end read as zero, so a truncated address is still filled completely.
std::uint8_t ByteAt(Bytes bytes, std::size_t offset) {
  return offset < bytes.size() ? bytes[offset] : 0;
}

// Demands all four suite bytes, so after a true result the type at offset + 3 can be read without
// another check.
bool SuiteHasOui(Bytes element, std::size_t offset, const std::array<std::uint8_t, 3>& oui) {
  return FieldFits(element, offset, 4) && std::ranges::equal(oui, element.subspan(offset, oui.size()));
}

// Flags accumulate over the group and pairwise suites; other types set nothing.
void NoteCipher(std::uint8_t type, BssSecurity& security) {
  if (type == 2) security.tkip = true;
  if (type == 3) security.wrap = true;
  if (type == 4) security.ccmp = true;
}

// The group suite follows id, length and version, at 2 + 2 = 4 for RSN. WPA has its OUI and type
// before the version, which moves it to 8.
struct SuiteLayout {
  std::array<std::uint8_t, 3> oui;
  std::size_t groupOffset;  // from the identifier byte; counts and lists follow it
  bool rsn;
};

// Reads group, pairwise and first key-management suite of one WPA or RSN
// element. Returns false when the whole scan must stop. Reads stay inside the
// element (already cut to the element area).
bool ScanSuites(Bytes element, const SuiteLayout& layout, bool infrastructure, BssSecurity& security) {
  // Only a missing or foreign group suite stops the scan of the whole entry. Anything missing
  // further on ends just this element and keeps the flags found so far.
  if (!SuiteHasOui(element, layout.groupOffset, layout.oui)) return false;
  NoteCipher(element[layout.groupOffset + 3], security);

  const std::size_t pairwiseCountOffset = layout.groupOffset + 4;
  if (!FieldFits(element, pairwiseCountOffset, 2)) return true;
  const std::size_t pairwiseCount = ReadU16Le(element, pairwiseCountOffset);
  const std::size_t pairwiseStart = pairwiseCountOffset + 2;
  // The count comes from the element itself, but the loop cannot overrun: SuiteHasOui fails at the
  // first suite that crosses the end.
  for (std::size_t i = 0; i < pairwiseCount; ++i) {
    const std::size_t suite = pairwiseStart + 4 * i;
    if (!SuiteHasOui(element, suite, layout.oui)) break;
    NoteCipher(element[suite + 3], security);
  }

  // The key-management count stands after the whole pairwise list, even when
  // the loop above stopped early at a foreign suite.
  const std::size_t akmCountOffset = pairwiseStart + 4 * pairwiseCount;
  // With one RSN pairwise suite the list starts at 10, this count stands at 14 and the first
  // key-management suite at 16.
  if (!FieldFits(element, akmCountOffset, 2) || ReadU16Le(element, akmCountOffset) == 0) return true;
  const std::size_t akm = akmCountOffset + 2;
  if (!SuiteHasOui(element, akm, layout.oui)) return true;
  const std::uint8_t type = element[akm + 3];
  if (type == 1) {
    (layout.rsn ? security.wpa2 : security.wpa) = true;
  } else if (type == 0 || type == 2) {
    // Types 0 and 2 are treated alike; the network mode decides between the pre-shared-key flag
    // and the ad hoc one.
    if (layout.rsn) {
      (infrastructure ? security.wpa2Psk : security.wpa2None) = true;
    } else {
      (infrastructure ? security.wpaPsk : security.wpaNone) = true;
    }
  }
  return true;
}

}  // namespace

std::string DeclaredSsid(Bytes entrySpan) {
  const Bytes entry = OwnBytes(entrySpan);
  // The whole 32-byte field must be present, even when the declared length is shorter.
  if (!FieldFits(entry, kEntrySsidOffset, 32)) return {};
  const std::size_t declared = std::min<std::size_t>(ReadU32Le(entry, kEntrySsidLengthOffset), 32);
  const auto* begin = entry.data() + kEntrySsidOffset;
  return std::string(begin, begin + declared);
}

std::vector<Bytes> WalkBssList(Bytes buffer) {
  std::vector<Bytes> entries;
  const std::uint32_t count = ReadU32Le(buffer, 0);
  std::size_t offset = 4;
  // Every entry takes at least the short form's size, so the buffer bounds
  // the walk whatever the count says.
  for (std::uint32_t i = 0; i < count; ++i) {
    // With entries of 104 and 140 bytes the offsets run 4, 108, 248. Each position depends on the
    // Length before it, so a bad entry ends the walk instead of being skipped.
    if (!FieldFits(buffer, offset, kShortEntrySize)) break;
    const std::size_t length = ReadU32Le(buffer, offset);
    // This also rejects a zero Length, which would leave the offset standing still.
    if (length < kShortEntrySize) break;
    // Lengths 105 to 115 are too long for the short form and too short to hold IELength.
    if (length > kShortEntrySize && length < kLongEntryFixedSize) break;
    if (!FieldFits(buffer, offset, length)) break;
    entries.push_back(buffer.subspan(offset, length));
    offset += length;
  }
  return entries;
}

BssSecurity ScanElements(Bytes entrySpan) {
  BssSecurity security;
  const Bytes entry = OwnBytes(entrySpan);
  if (entry.size() < kLongEntryFixedSize) return security;  // short form: no elements
  const std::size_t ieLength = ReadU32Le(entry, kEntryIeLengthOffset);
  if (ieLength <= kFixedIeSize) return security;
  // IELength may claim more than the entry holds, so the smaller of the two bounds the area.
  const Bytes area = entry.subspan(kEntryIeOffset, std::min(ieLength, entry.size() - kEntryIeOffset));
  const bool infrastructure = ReadU32Le(entry, kEntryInfrastructureOffset) != 0;

  std::size_t off = kFixedIeSize;
  // At least four bytes must remain, which keeps the id and length bytes readable.
  while (area.size() > off + 3) {
    const std::uint8_t id = area[off];
    const std::size_t length = area[off + 1];
    // The element is cut to the area while length keeps the declared value. The minimum checks
    // below therefore do not prove that the bytes exist; FieldFits does.
    const Bytes element = area.subspan(off, std::min(length + 2, area.size() - off));
    if (id == kElementVendor && length >= kMinWpaElementLength) {
      // A vendor element this large that is not WPA ends the scan of the entry.
      if (!FieldFits(element, 2, 4) || !std::equal(kWpaOui.begin(), kWpaOui.end(), element.begin() + 2) ||
          element[5] != kWpaOuiType) {
        break;
      }
      if (!ScanSuites(element, {kWpaOui, 8, false}, infrastructure, security)) break;
    } else if (id == kElementRsn && length >= kMinRsnElementLength) {
      if (!ScanSuites(element, {kRsnOui, 4, true}, infrastructure, security)) break;
    }
    off += length + 2;
    // A zero length byte after the first element marks the end of the elements.
    if (off + 1 < area.size() && area[off + 1] == 0) break;
  }
  return security;
}

// Several flags can be set together: an entry offering both WPA-PSK and WPA2-PSK is classed
// Wpa2Psk. Cipher flags play no part.
BssSecurityClass SecurityClassOf(const BssSecurity& security) {
  if (security.wpa2Psk) return BssSecurityClass::Wpa2Psk;
  if (security.wpa2 || security.wpa2None) return BssSecurityClass::Wpa2;
  if (security.wpaPsk) return BssSecurityClass::WpaPsk;
  if (security.wpaNone) return BssSecurityClass::WpaNone;
  if (security.wpa) return BssSecurityClass::Wpa;
  return BssSecurityClass::None;
}

BssEntry DecodeEntry(Bytes entrySpan) {
  const Bytes entry = OwnBytes(entrySpan);
  BssEntry decoded;
  decoded.ssid = DeclaredSsid(entry);
  // Without a NUL, find returns npos and the minimum keeps the full size. An SSID made only of
  // NULs becomes empty.
  decoded.ssid.resize(std::min(decoded.ssid.size(), decoded.ssid.find('\0')));
  for (std::size_t i = 0; i < decoded.bssid.size(); ++i) decoded.bssid[i] = ByteAt(entry, kEntryMacOffset + i);
  decoded.rssi = ReadI32Le(entry, kEntryRssiOffset);
  decoded.frequencyKhz = ReadU32Le(entry, kEntryDsConfigOffset);
  decoded.privacy = ReadU32Le(entry, kEntryPrivacyOffset) != 0;
  decoded.infrastructureMode = ReadU32Le(entry, kEntryInfrastructureOffset);
  decoded.security = ScanElements(entry);
  return decoded;
}

std::vector<std::uint8_t> EncodeEntry(const BssEntryFields& f) {
  const std::size_t ieLength = kFixedIeSize + f.elements.size();
  // Rounds up to a multiple of 4. Five element bytes give IELength 17 and 116 + 17 = 133, so
  // Length is 136; the three padding zeros lie outside IELength and are never scanned as elements.
  const std::size_t length = (kLongEntryFixedSize + ieLength + 3) & ~std::size_t{3};
  std::vector<std::uint8_t> entry(length, 0);
  MutableBytes e(entry);
  WriteU32Le(e, kEntryLengthOffset, static_cast<std::uint32_t>(length));
  std::copy(f.bssid.begin(), f.bssid.end(), entry.begin() + kEntryMacOffset);
  const std::size_t ssidLength = std::min(f.ssid.size(), driver::kMaxSsidLength);
  WriteU32Le(e, kEntrySsidLengthOffset, static_cast<std::uint32_t>(ssidLength));
  std::copy_n(f.ssid.begin(), ssidLength, entry.begin() + kEntrySsidOffset);
  WriteU32Le(e, kEntryPrivacyOffset, f.privacy ? 1 : 0);
  WriteI32Le(e, kEntryRssiOffset, f.rssi);
  WriteU32Le(e, kEntryNetworkTypeOffset, f.networkType);
  WriteU32Le(e, kEntryConfigurationOffset, driver::kConfigurationRecordSize);
  // The beacon interval is stored twice, here in 32 bits and among the fixed elements in 16.
  WriteU32Le(e, kEntryBeaconPeriodOffset, f.beaconInterval);
  WriteU32Le(e, kEntryAtimWindowOffset, f.atimWindow);
  WriteU32Le(e, kEntryDsConfigOffset, f.frequencyKhz);
  WriteU32Le(e, kEntryInfrastructureOffset, f.infrastructureMode);
  std::copy_n(f.rates.begin(), std::min(f.rates.size(), kEntryRatesSize), entry.begin() + kEntryRatesOffset);
  WriteU32Le(e, kEntryIeLengthOffset, static_cast<std::uint32_t>(ieLength));
  WriteU64Le(e, kEntryTimestampOffset, f.timestamp);
  WriteU16Le(e, kEntryBeaconIntervalOffset, f.beaconInterval);
  WriteU16Le(e, kEntryCapabilitiesOffset, f.capabilities);
  std::copy(f.elements.begin(), f.elements.end(), entry.begin() + kEntryElementsOffset);
  return entry;
}

std::vector<std::uint8_t> EncodeBssList(const std::vector<std::vector<std::uint8_t>>& entries) {
  std::vector<std::uint8_t> list(4, 0);
  std::uint32_t count = 0;
  for (const std::vector<std::uint8_t>& entry : entries) {
    // The first entry that does not fit ends the list, even if a later one is smaller. The count
    // written last covers only the entries copied.
    if (list.size() + entry.size() > kBssListBufferSize) break;
    list.insert(list.end(), entry.begin(), entry.end());
    ++count;
  }
  WriteU32Le(list, 0, count);
  return list;
}

void AppendElement(std::vector<std::uint8_t>& out, std::uint8_t id, Bytes body) {
  // The length field is a single byte, so a 300-byte body is cut to 255 and adds 257 bytes in all.
  const std::size_t length = std::min(body.size(), kMaxElementBody);
  out.push_back(id);
  out.push_back(static_cast<std::uint8_t>(length));
  out.insert(out.end(), body.begin(), body.begin() + static_cast<std::ptrdiff_t>(length));
}

}  // namespace tessaly::scanlist
