#pragma once
// Joining a scanned network directly, and turning one into a profile: what a
// scan entry asks of the user (a hidden SSID, the security dialog), the
// dialog's starting positions, and the ConnectRequest built from the entry
// and the dialog's answer. One rule set for the Site Survey page and
// `tessalyctl connect`.
#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "driver/oid_catalog.h"
#include "editor/profile_adder.h"
#include "editor/security_dialog.h"
#include "platform/byte_order.h"
#include "profiles/connect_request.h"
#include "resources/string_table.h"
#include "scanlist/bss_list.h"

namespace tessaly::sitesurvey {

using Bssid = std::array<std::uint8_t, profiles::kBssidSize>;

// One scan entry as Connect and Add to Profile read it.
struct SurveyNetwork {
  driver::SsidRecord ssid;  // the entry's Ssid field; its length bounded by 32
  std::string ssidText;     // up to the first NUL, as the list shows it
  Bssid bssid{};
  std::uint32_t infrastructureMode = driver::kNetworkInfrastructure;
  bool privacy = false;
  std::uint32_t frequencyKhz = 0;
  scanlist::BssSecurityClass securityClass = scanlist::BssSecurityClass::None;
  std::string encryptionText;  // the row's Encryption text ("TKIP", "AES", "TKIP;AES", "WEP", ...)
};

// The network of one entry of a walked list (scanlist::WalkBssList).
SurveyNetwork NetworkOfEntry(Bytes entry, resources::Language language);

// The security dialog's list positions, as the connection reads its answer.
using enum editor::AuthPosition;
using enum editor::EncryptionPosition;

// An infrastructure network that hides its SSID: the user must name it.
bool IsHiddenNetwork(const SurveyNetwork& network);
// The WPA kinds (classes 1-5) need the supplicant.
bool NeedsSupplicant(const SurveyNetwork& network);
// Encryption or a WPA kind: the security dialog asks how.
bool NeedsSecurityDialog(const SurveyNetwork& network);

// What the security dialog starts with for this network.
editor::SecurityDialogStart SecurityDialogStartFor(const SurveyNetwork& network, std::int32_t osVersionCode);

enum class Tracking : std::uint8_t { None, BySsid, ByBssid };

// A connection as the page hands it over: the request, and the network the
// page keeps the card on afterwards.
struct SurveyConnection {
  profiles::ConnectRequest request;
  driver::SsidRecord targetSsid;
  Bssid targetBssid{};
  Tracking tracking = Tracking::None;
};

// The request for `network`. `enteredSsid`: the SSID typed for a hidden
// network. `security`: the dialog's answer when the network needed it
// (nullptr: none was asked). No adapter-wide setting is sent; preamble
// automatic, RTS 2347, fragmentation 0, full power, constantly awake; an ad
// hoc cell's channel is the one it was scanned on.
SurveyConnection BuildSurveyConnection(const SurveyNetwork& network,
                                       const std::optional<driver::SsidRecord>& enteredSsid,
                                       const editor::SecurityDialogResult* security, bool supplicantAvailable);

// Add to Profile: the starting values of a new profile for `network`.
editor::AddProfileStart ProfileStartFor(const SurveyNetwork& network, std::int32_t osVersionCode);

}  // namespace tessaly::sitesurvey
