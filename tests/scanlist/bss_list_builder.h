#pragma once
// Builds NDIS_802_11_BSSID_LIST_EX buffers for tests, benchmarks and fuzz
// seeds: entries are described field by field and written by the cards'
// writer (survey/bss_list.h); the fields a test may break (Length,
// SsidLength, IELength, the short form) are then written as given.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/byte_order.h"
#include "scanlist/bss_list.h"

namespace tessaly::testing {

struct TestBssEntry {
  std::array<std::uint8_t, 6> mac{0x00, 0x11, 0x22, 0x33, 0x44, 0x55};
  std::string ssid = "net";
  std::optional<std::uint32_t> ssidLength;  // default: ssid.size()
  std::uint32_t privacy = 0;
  std::int32_t rssi = -60;
  std::uint32_t dsConfig = 2437000;
  std::uint32_t infrastructure = 1;
  bool shortForm = false;                 // 104-byte NDIS_WLAN_BSSID
  std::vector<std::uint8_t> elements;     // after the 12 fixed IE bytes
  std::optional<std::uint32_t> length;    // override of the Length field
  std::optional<std::uint32_t> ieLength;  // override of IELength
};

inline void AppendU16(std::vector<std::uint8_t>& out, std::uint16_t value) {
  out.push_back(static_cast<std::uint8_t>(value));
  out.push_back(static_cast<std::uint8_t>(value >> 8));
}

inline std::vector<std::uint8_t> EncodeBssEntry(const TestBssEntry& e) {
  scanlist::BssEntryFields fields;
  fields.bssid = e.mac;
  fields.ssid.assign(e.ssid.begin(), e.ssid.end());
  fields.privacy = e.privacy != 0;
  fields.rssi = e.rssi;
  fields.networkType = 1;  // direct sequence
  fields.frequencyKhz = e.dsConfig;
  fields.infrastructureMode = e.infrastructure;
  fields.rates = {0x82};  // a supported rate, as a driver would report
  fields.elements = e.elements;
  std::vector<std::uint8_t> out = scanlist::EncodeEntry(fields);
  // An entry exactly as long as its fields, so tests may place the next one.
  out.resize(e.shortForm ? scanlist::kShortEntrySize : scanlist::kEntryElementsOffset + e.elements.size());
  WriteU32Le(out, scanlist::kEntryLengthOffset, e.length.value_or(static_cast<std::uint32_t>(out.size())));
  WriteU32Le(out, scanlist::kEntrySsidLengthOffset, e.ssidLength.value_or(static_cast<std::uint32_t>(e.ssid.size())));
  if (e.ieLength) WriteU32Le(out, scanlist::kEntryIeLengthOffset, *e.ieLength);
  return out;
}

// A whole 65536-byte buffer; `count` overrides NumberOfItems.
inline std::vector<std::uint8_t> BuildBssList(const std::vector<TestBssEntry>& entries,
                                              std::optional<std::uint32_t> count = std::nullopt) {
  std::vector<std::uint8_t> buffer(65536, 0);
  WriteU32Le(buffer, 0, count.value_or(static_cast<std::uint32_t>(entries.size())));
  std::size_t offset = 4;
  for (const TestBssEntry& entry : entries) {
    const std::vector<std::uint8_t> bytes = EncodeBssEntry(entry);
    for (std::size_t i = 0; i < bytes.size() && offset < buffer.size(); ++i) buffer[offset++] = bytes[i];
  }
  return buffer;
}

inline std::vector<std::uint8_t> RawElement(std::uint8_t id, const std::vector<std::uint8_t>& data) {
  // Reserved up front: growing a two-byte vector by insert trips a false
  // -Warray-bounds in GCC 12.
  std::vector<std::uint8_t> out;
  out.reserve(2 + data.size());
  scanlist::AppendElement(out, id, data);
  return out;
}

inline constexpr std::array<std::uint8_t, 3> kTestWpaOui = scanlist::kWpaOui;
inline constexpr std::array<std::uint8_t, 3> kTestRsnOui = scanlist::kRsnOui;

inline void AppendSuite(std::vector<std::uint8_t>& out, const std::array<std::uint8_t, 3>& oui, std::uint8_t type) {
  out.insert(out.end(), oui.begin(), oui.end());
  out.push_back(type);
}

// Suites given as types under the element's own organisation identifier.
inline std::vector<std::uint8_t> SuiteBody(const std::array<std::uint8_t, 3>& oui, std::uint8_t group,
                                           const std::vector<std::uint8_t>& pairwise,
                                           const std::vector<std::uint8_t>& akm) {
  std::vector<std::uint8_t> body;
  AppendU16(body, 1);  // version
  AppendSuite(body, oui, group);
  AppendU16(body, static_cast<std::uint16_t>(pairwise.size()));
  for (std::uint8_t type : pairwise) AppendSuite(body, oui, type);
  AppendU16(body, static_cast<std::uint16_t>(akm.size()));
  for (std::uint8_t type : akm) AppendSuite(body, oui, type);
  return body;
}

inline std::vector<std::uint8_t> WpaElement(std::uint8_t group, const std::vector<std::uint8_t>& pairwise,
                                            const std::vector<std::uint8_t>& akm) {
  std::vector<std::uint8_t> data(scanlist::kWpaOui.begin(), scanlist::kWpaOui.end());
  data.push_back(scanlist::kWpaOuiType);
  const std::vector<std::uint8_t> body = SuiteBody(kTestWpaOui, group, pairwise, akm);
  data.insert(data.end(), body.begin(), body.end());
  return RawElement(scanlist::kElementVendor, data);
}

inline std::vector<std::uint8_t> RsnElement(std::uint8_t group, const std::vector<std::uint8_t>& pairwise,
                                            const std::vector<std::uint8_t>& akm) {
  std::vector<std::uint8_t> data = SuiteBody(kTestRsnOui, group, pairwise, akm);
  AppendU16(data, 0);  // RSN capabilities
  return RawElement(scanlist::kElementRsn, data);
}

inline std::vector<std::uint8_t> SsidElement(const std::string& ssid) {
  return RawElement(scanlist::kElementSsid, std::vector<std::uint8_t>(ssid.begin(), ssid.end()));
}

inline std::vector<std::uint8_t> Concat(std::initializer_list<std::vector<std::uint8_t>> parts) {
  std::vector<std::uint8_t> out;
  for (const auto& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

}  // namespace tessaly::testing
