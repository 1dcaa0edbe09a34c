// Feeds arbitrary wpa_supplicant replies to the real-card bridge: the status
// poll, joining a network and the scan walk read them in turn, and the scan
// list rebuilt from the BSS replies must decode again. Every piece of the
// input is also taken as one BSS reply on its own and rebuilt into an entry
// whose fields must read back as the reply gave them.
//
// Each piece is also read as a datagram of the event connection: an event is
// what follows its "<level>" prefix, never more than the datagram held.
//
// Input: the replies in the order the bridge asks, separated by NUL bytes.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "driver/oid_catalog.h"
#include "fuzz_support.h"
#include "platform/byte_order.h"
#include "platform/hex_text.h"
#include "scanlist/bss_list.h"
#include "scanlist/survey_rows.h"
#include "wifi/scan_list.h"
#include "wifi/wifi_bridge.h"
#include "wifi/wpa_control.h"
#include "wifi/wpa_events.h"

namespace {

using namespace tessaly;
using fuzz::Require;
using Payload = std::vector<std::uint8_t>;

using scanlist::kCapabilityIbss;
using scanlist::kCapabilityPrivacy;
using scanlist::kElementSsid;

// The supplicant: each request takes the next reply of the script; once the
// script is spent the supplicant is gone.
class ScriptedWpa final : public wifi::WpaControl {
 public:
  explicit ScriptedWpa(std::vector<std::string_view> replies) : replies_(std::move(replies)) {}
  std::optional<std::string> Request(std::string_view) override {
    if (next_ >= replies_.size()) return std::nullopt;
    return std::string(replies_[next_++]);
  }

 private:
  std::vector<std::string_view> replies_;
  std::size_t next_ = 0;
};

class QuietSystem final : public wifi::SystemInterface {
 public:
  std::optional<wifi::Mac> Address() override { return wifi::Mac{0x02, 0, 0, 0, 0, 0x01}; }
  wifi::InterfaceCounters Counters() override { return {}; }
  std::optional<wifi::RadioSwitches> Radio() override { return wifi::RadioSwitches{}; }
  bool SetSoftBlocked(bool) override { return true; }
  std::uint16_t DriverVersion() override { return 0x0601; }
  bool ClearAddresses() override { return true; }
};

// The SSID the rebuilt entry must declare: the body of the first SSID
// element among the well-formed elements, none when hidden (all zero).
std::string ExpectedSsid(const std::vector<std::uint8_t>& elements) {
  for (std::size_t at = 0; at + 2 <= elements.size() && at + 2 + elements[at + 1] <= elements.size();
       at += 2 + elements[at + 1]) {
    if (elements[at] != kElementSsid) continue;
    const auto body = elements.begin() + static_cast<std::ptrdiff_t>(at + 2);
    const std::string ssid(body, body + std::min<std::size_t>(elements[at + 1], driver::kMaxSsidLength));
    return std::all_of(ssid.begin(), ssid.end(), [](char c) { return c == '\0'; }) ? std::string() : ssid;
  }
  return {};
}

// One BSS reply parsed and rebuilt: the entry walks as one and reads back.
void CheckRebuiltEntry(std::string_view reply) {
  const std::optional<wifi::ScannedBss> bss = wifi::ParseBssReply(reply);
  if (!bss) return;
  const Payload list = wifi::BuildBssList({*bss});
  const std::vector<Bytes> entries = scanlist::WalkBssList(list);
  Require(entries.size() == ReadU32Le(list, 0), "the rebuilt list walks as many entries as it counts");
  if (entries.empty()) return;
  const scanlist::BssEntry decoded = scanlist::DecodeEntry(entries[0]);
  Require(decoded.bssid == bss->bssid, "BSSID read back");
  Require(decoded.rssi == bss->levelDbm, "level read back");
  Require(decoded.frequencyKhz == bss->frequencyMhz * 1000u, "frequency read back");
  Require(decoded.privacy == ((bss->capabilities & kCapabilityPrivacy) != 0), "privacy read back");
  Require(decoded.infrastructureMode == ((bss->capabilities & kCapabilityIbss) != 0 ? 0u : 1u), "mode read back");
  Require(scanlist::DeclaredSsid(entries[0]) == ExpectedSsid(bss->elements), "SSID read back");
}

// Text helpers the bridge uses on replies and commands.
void CheckTextHelpers(std::string_view piece) {
  Require(wifi::DecodePrintfEscapes(piece).size() <= piece.size(), "unescaping never grows a text");
  const auto bytes = platform::ParseHexBytes(wifi::HexText(piece));
  Require(bytes && *bytes == std::vector<std::uint8_t>(piece.begin(), piece.end()), "hex text round trip");
}

// The scan list as the utility receives it decodes entry by entry.
void CheckScanAnswer(const platform::AnswerFrame& answer) {
  if (!answer.success) return;
  Require(answer.bytesReturned == answer.payload.size(), "bytes returned match the list");
  std::vector<std::uint8_t> buffer(scanlist::kBssListBufferSize, 0);
  Require(answer.payload.size() <= buffer.size(), "the list fits the utility's buffer");
  std::copy(answer.payload.begin(), answer.payload.end(), buffer.begin());
  const std::vector<Bytes> entries = scanlist::WalkBssList(buffer);
  Require(entries.size() == ReadU32Le(buffer, 0), "every entry the list counts is walked");
  for (Bytes entry : entries) {
    const scanlist::BssEntry decoded = scanlist::DecodeEntry(entry);
    const scanlist::BssRow row = scanlist::DescribeEntry(decoded, resources::Language::English);
    Require(scanlist::SecurityClassOf(decoded.security) == scanlist::ClassifyAuthentication(row.authentication),
            "security class and its text agree");
  }
}

Payload SsidSet(const std::string& ssid) {
  const auto record = driver::EncodeSsid(driver::SsidFromText(ssid));
  return Payload(record.begin(), record.end());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<std::string_view> pieces = fuzz::Pieces(fuzz::AsText(data, size), '\0');
  for (std::string_view piece : pieces) {
    CheckRebuiltEntry(piece);
    CheckTextHelpers(piece);
    if (const auto event = wifi::ParseWpaEvent(piece)) {
      Require(!piece.empty() && piece.front() == '<', "only a datagram with a level is an event");
      Require(event->text.size() < piece.size(), "an event's text is what follows its prefix");
      wifi::ChangesTheLink(event->kind);
    }
  }

  ScriptedWpa wpa(pieces);
  QuietSystem system;
  wifi::WifiBridge bridge(wpa, system, "/nonexistent/tessaly-fuzz-ca.pem");
  bridge.Refresh();
  const platform::AnswerFrame ssid = bridge.Handle({driver::OID_802_11_SSID, Payload(driver::kSsidRecordSize)});
  if (ssid.success) {
    Require(driver::DecodeSsid(ssid.payload).length <= driver::kMaxSsidLength, "the SSID answer holds 32 bytes");
  }
  bridge.Handle({driver::OID_CARD_LINK_STATUS, Payload(driver::kLinkStatusRecordSize)});
  CheckScanAnswer(bridge.Handle({driver::OID_802_11_BSSID_LIST, Payload(scanlist::kBssListBufferSize)}));
  // Joining reads the replies to ADD_NETWORK and the settings; the next poll
  // then asks whether the supplicant refused the block.
  bridge.Handle({driver::SetFormOf(driver::OID_802_11_SSID), SsidSet("Fuzz")});
  bridge.Refresh();
  return 0;
}
