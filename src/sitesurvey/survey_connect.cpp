/*
 * Turns one scanned entry into either a connection request or the starting values of a new
 * profile. NetworkOfEntry decodes the raw entry into a SurveyNetwork, which the other public
 * functions take. The predicates tell a caller what to ask the user, SecurityDialogStartFor picks
 * the dialog's first positions, and BuildSurveyConnection merges the typed SSID and the dialog's
 * answer into the request. ProfileStartFor reads the same network but needs no answers. Nothing is
 * kept between calls, so a caller must carry the network and the answers from one step to the
 * next.
 */
#include "sitesurvey/survey_connect.h"

#include <algorithm>
#include <string_view>

#include "driver/card_state.h"
#include "driver/channel_plan.h"
#include "scanlist/survey_rows.h"
#include "security/key_rules.h"

namespace tessaly::sitesurvey {

namespace {

using profiles::AuthenticationMode;
using profiles::EncryptionStatus;
using scanlist::BssSecurityClass;

// A WEP key is 5 or 13 bytes; nothing longer is ever sent.
constexpr std::size_t kMaxWepKeyBytes = 13;

// Any mode other than ad hoc counts as infrastructure here, whereas IsHiddenNetwork asks for
// exactly the infrastructure value.
bool IsInfrastructure(std::uint32_t mode) {
  return mode != driver::kNetworkAdHoc;
}

// The cut counts bytes, so a multi-byte character at the limit can be split. Text that fits is
// returned unchanged.
std::string Bounded(const std::string& text, std::size_t capacity) {
  return text.substr(0, std::min(text.size(), capacity));
}

// The SSID bytes a record declares (NULs included), as the passphrase
// mapping takes them.
std::string_view DeclaredBytes(const driver::SsidRecord& ssid) {
  // Bounded again here because a typed SSID does not pass through NetworkOfEntry; a larger length
  // would make the view run past the record's bytes.
  const std::size_t length = std::min<std::size_t>(ssid.length, driver::kMaxSsidLength);
  return {reinterpret_cast<const char*>(ssid.bytes.data()), length};
}

// Returns the number of bytes really copied, and callers store that as the length, so length and
// data agree whatever the profile declared.
template <std::size_t N>
std::uint32_t CopyThumbprint(const std::vector<std::uint8_t>& from, std::uint32_t length,
                             std::array<std::uint8_t, N>& to) {
  // The smallest of the declared length, the stored bytes and the room wins: 20 declared with 16
  // stored copies 16 if the target holds at least that many.
  const std::size_t count = std::min<std::size_t>({length, from.size(), N});
  std::copy_n(from.begin(), count, to.begin());
  return static_cast<std::uint32_t>(count);
}

// The 802.1X values of the dialog go into the request as they are.
void CopyDot1x(const profiles::StationProfile& values, profiles::ConnectRequest& request) {
  // Set without looking at values.use8021x, because a WPA or WPA2 answer gets here without that
  // flag being tested.
  request.use8021x = 1;
  request.authenProtocol = profiles::Dot1xMethod{values.authenProtocol};
  request.tunnelProtocol = profiles::TunnelMethod{values.tunnelProtocol};
  request.sessionResumption = profiles::SessionResumption{values.sessionResumption};
  request.id = Bounded(values.identity, profiles::kDot1xTextCapacity);
  request.password = Bounded(values.password, profiles::kDot1xTextCapacity);
  request.tunnelId = Bounded(values.tunnelIdentity, profiles::kDot1xTextCapacity);
  request.tunnelPassword = Bounded(values.tunnelPassword, profiles::kDot1xTextCapacity);
  request.passwordMode = profiles::PasswordMode{values.passwordMode};
  request.useClientCert = values.useClientCert;
  // The certificate fields are filled only when their flag is set; otherwise they keep the values
  // the request was created with.
  if (request.useClientCert != 0) {
    request.clientCertLen = CopyThumbprint(values.clientCertData, values.clientCertLen, request.clientCertData);
  }
  request.useServerCert = values.useServerCert;
  if (request.useServerCert != 0) {
    request.intermediateCert = values.intermediateCert;
    request.nameRule = values.nameRule;
    request.serverName = Bounded(values.serverName, profiles::kDot1xTextCapacity);
    request.serverCertLen = CopyThumbprint(values.serverCertData, values.serverCertLen, request.serverCertData);
  }
}

// Every position other than the first gives AES, so the caller must have ruled out the WEP and
// open cases before.
EncryptionStatus WpaCipher(int encryptionPosition) {
  return encryptionPosition == kEncryptionFirst ? EncryptionStatus::TkipEnabled : EncryptionStatus::AesEnabled;
}

// The dialog's answer into the request: authentication, encryption and keys.
void ApplySecurity(const SurveyNetwork& network, const std::optional<driver::SsidRecord>& enteredSsid,
                   const editor::SecurityDialogResult& security, bool supplicantAvailable,
                   profiles::ConnectRequest& request) {
  // The network's mode decides what a position means: kAuthLeapOrWpaNone is LEAP on an
  // infrastructure network and WPA-None on an ad hoc one.
  const bool infrastructure = IsInfrastructure(network.infrastructureMode);
  const int a = security.authPosition;
  const int e = security.encryptionPosition;
  const profiles::StationProfile& values = security.values;

  const bool enterprise = infrastructure && (a == kAuthWpa || a == kAuthWpa2);
  const bool dot1xOverWep = (a == kAuthOpen || a == kAuthShared) && values.use8021x != 0;
  // Tested first, so that Open or Shared with 802.1X does not end in the static WEP key branch
  // while the supplicant is there. Only the WPA kinds set authentication and encryption here; the
  // others keep what BuildSurveyConnection put in.
  if (supplicantAvailable && (enterprise || dot1xOverWep)) {
    CopyDot1x(values, request);
    if (enterprise) {
      request.authenType = a == kAuthWpa ? AuthenticationMode::Wpa : AuthenticationMode::Wpa2;
      request.encryption = WpaCipher(e);
    }
  } else if (infrastructure && a == kAuthLeapOrWpaNone) {
    request.authenType = AuthenticationMode::Open;
    request.encryption =
        security.ccx && security.leapCipher == 1 ? EncryptionStatus::TkipEnabled : EncryptionStatus::WepEnabled;
    request.leap.enabled = true;
    request.leap.cckm = security.cckm;
    request.leap.userName = values.leapUserName;
    request.leap.password = values.leapPassword;
  } else if ((infrastructure && (a == kAuthWpaPsk || a == kAuthWpa2Psk)) ||
             (!infrastructure && a == kAuthLeapOrWpaNone)) {
    // Cut before it is stored, so preSharedKeyLength below counts the bytes that are sent and not
    // the ones typed.
    const std::string key = Bounded(values.wpaPsk, profiles::kPreSharedKeyCapacity);
    if (infrastructure) {
      request.authenType = a == kAuthWpa2Psk ? AuthenticationMode::Wpa2Psk : AuthenticationMode::WpaPsk;
      request.wpaPsk = key;
      request.preSharedKeyLength = static_cast<std::uint32_t>(key.size());
    } else {
      request.authenType = AuthenticationMode::WpaNone;
      // The key is derived from the passphrase and the SSID together, so this must be the same
      // choice as targetSsid in BuildSurveyConnection; a key built with another SSID would not
      // match the cell's.
      const driver::SsidRecord& ssid = enteredSsid ? *enteredSsid : network.ssid;
      if (const auto record = security::BuildWpaNoneKeyRecord(key, DeclaredBytes(ssid))) {
        request.wpaNoneKey = std::vector<std::uint8_t>(record->begin(), record->end());
      }
    }
    request.encryption = WpaCipher(e);
  } else if (a == kAuthShared || (a == kAuthOpen && e == kEncryptionSecond)) {
    // The position is used directly as the mode's code, which holds only while Open and Shared
    // have the same numbers in both enumerations.
    request.authenType = AuthenticationMode{a};
    request.encryption = e == kEncryptionSecond ? EncryptionStatus::WepEnabled : EncryptionStatus::Disabled;
    // wepKeyUse counts from 1 and slots from 0: 1 marks slot 0 as the default, and 0 gives -1,
    // which matches no slot.
    const int defaultSlot = static_cast<int>(values.wepKeyUse) - 1;
    for (std::size_t slot = 0; slot < profiles::kWepKeyCount; ++slot) {
      const std::vector<std::uint8_t>& bytes = security.keyBytes[slot];
      // A skipped slot does not shift the later ones: keys in slots 0 and 2 keep the indexes 0 and
      // 2.
      if (bytes.empty() || bytes.size() > kMaxWepKeyBytes) continue;
      const int index = static_cast<int>(slot);
      request.wepKeys[slot] = security::BuildKeyRecordFromBytes(index, bytes, index == defaultSlot);
    }
  }
}

}  // namespace

SurveyNetwork NetworkOfEntry(Bytes entry, resources::Language language) {
  const scanlist::BssEntry decoded = scanlist::DecodeEntry(entry);
  const scanlist::BssRow row = scanlist::DescribeEntry(decoded, language);
  SurveyNetwork network;
  // An entry that ends before the SSID length leaves the record as created instead of taking a
  // subspan beyond its end.
  if (entry.size() > scanlist::kEntrySsidLengthOffset) {
    network.ssid = driver::DecodeSsid(entry.subspan(scanlist::kEntrySsidLengthOffset));
  }
  // A driver may claim more than the field holds.
  network.ssid.length = std::min<std::uint32_t>(network.ssid.length, driver::kMaxSsidLength);
  network.ssidText = decoded.ssid;
  network.bssid = decoded.bssid;
  network.infrastructureMode = decoded.infrastructureMode;
  network.privacy = decoded.privacy;
  network.frequencyKhz = decoded.frequencyKhz;
  // The class is derived from the row's authentication text, so a change to what DescribeEntry
  // writes there also changes which dialog and request the network gets.
  network.securityClass = scanlist::ClassifyAuthentication(row.authentication);
  network.encryptionText = row.encryption;
  return network;
}

// Only the declared length is tested, and an ad hoc cell without an SSID does not count as hidden.
bool IsHiddenNetwork(const SurveyNetwork& network) {
  return network.infrastructureMode == driver::kNetworkInfrastructure && network.ssid.length == 0;
}

bool NeedsSupplicant(const SurveyNetwork& network) {
  return network.securityClass != BssSecurityClass::None;
}

bool NeedsSecurityDialog(const SurveyNetwork& network) {
  return network.privacy || NeedsSupplicant(network);
}

editor::SecurityDialogStart SecurityDialogStartFor(const SurveyNetwork& network, std::int32_t osVersionCode) {
  editor::SecurityDialogStart start;
  start.networkType = network.infrastructureMode;
  start.networkName = network.ssidText;
  // Where the system does not offer WPA2, the two WPA2 classes start on the matching WPA position,
  // so enterprise stays enterprise and PSK stays PSK.
  const bool wpa2 = driver::OffersWpa2(osVersionCode);
  switch (network.securityClass) {
    case BssSecurityClass::None:
      start.authPosition = kAuthOpen;
      break;
    case BssSecurityClass::Wpa:
      start.authPosition = kAuthWpa;
      break;
    case BssSecurityClass::WpaPsk:
      start.authPosition = kAuthWpaPsk;
      break;
    case BssSecurityClass::WpaNone:
      start.authPosition = kAuthLeapOrWpaNone;
      break;
    case BssSecurityClass::Wpa2:
      start.authPosition = wpa2 ? kAuthWpa2 : kAuthWpa;
      break;
    case BssSecurityClass::Wpa2Psk:
      start.authPosition = wpa2 ? kAuthWpa2Psk : kAuthWpaPsk;
      break;
  }
  if (NeedsSupplicant(network)) {
    // The whole text must be "TKIP" to select the first position; "TKIP;AES" selects the second,
    // so the stronger cipher is preselected when both are offered.
    start.encryptionPosition = network.encryptionText == "TKIP" ? kEncryptionFirst : kEncryptionSecond;
  } else {
    start.encryptionPosition = kEncryptionSecond;  // WEP
  }
  return start;
}

SurveyConnection BuildSurveyConnection(const SurveyNetwork& network,
                                       const std::optional<driver::SsidRecord>& enteredSsid,
                                       const editor::SecurityDialogResult* security, bool supplicantAvailable) {
  SurveyConnection connection;
  profiles::ConnectRequest& request = connection.request;
  request.networkType = profiles::NetworkType{network.infrastructureMode};
  request.preambleType = profiles::Preamble::Automatic;
  request.rtsThresh = profiles::kDefaultRtsThreshold;
  request.fragThresh = 0;
  request.txPower = 0;
  request.psMode = profiles::PowerMode::ConstantlyAwake;
  request.acPowerCam = 0;
  // An ad hoc cell is joined on its own channel; 0 (none scanned) sends none.
  request.channelFrequencyKhz = network.frequencyKhz;
  request.applyAdapterSettings = 0;
  // Open and Disabled are the values for a network without a dialog answer. They must be set
  // before ApplySecurity, which overwrites only the fields its chosen branch covers.
  request.authenType = AuthenticationMode::Open;
  request.encryption = EncryptionStatus::Disabled;
  if (security) ApplySecurity(network, enteredSsid, *security, supplicantAvailable, request);
  request.disassociateFirst = 1;

  // Both targets are filled in either case; the tracking value says which of them the page should
  // follow.
  connection.targetSsid = enteredSsid.value_or(network.ssid);
  connection.targetBssid = network.bssid;
  // An ad hoc cell or a typed SSID is joined by name and tracked by it. Any other network is
  // pinned to the access point the user picked, even if others announce the same SSID.
  if (!IsInfrastructure(network.infrastructureMode) || enteredSsid) {
    request.useBssid = 0;
    request.ssid = connection.targetSsid;
    connection.tracking = Tracking::BySsid;
  } else {
    request.useBssid = 1;
    request.ssid = network.ssid;
    request.bssid = network.bssid;
    connection.tracking = Tracking::ByBssid;
  }
  return connection;
}

editor::AddProfileStart ProfileStartFor(const SurveyNetwork& network, std::int32_t osVersionCode) {
  editor::AddProfileStart start;
  start.ssid = network.ssidText;
  start.networkType = network.infrastructureMode;
  // A frequency without a channel number falls back to the first channel of the table, so the
  // profile starts with a listed one.
  start.channel = driver::ChannelOfFrequency(network.frequencyKhz).value_or(driver::ChannelTable().front().channel);
  // These two values stand only for a network of class None, which returns early below; for the
  // other classes both are replaced after the switch.
  start.encryption = profiles::CodeValue(network.privacy ? EncryptionStatus::WepEnabled : EncryptionStatus::Disabled);
  start.authentication = profiles::CodeValue(AuthenticationMode::Open);
  const bool wpa2 = driver::OffersWpa2(osVersionCode);
  AuthenticationMode mode = AuthenticationMode::Open;
  switch (network.securityClass) {
    case BssSecurityClass::None:
      return start;
    case BssSecurityClass::Wpa:
      mode = AuthenticationMode::Wpa;
      break;
    case BssSecurityClass::WpaPsk:
      mode = AuthenticationMode::WpaPsk;
      break;
    case BssSecurityClass::WpaNone:
      mode = AuthenticationMode::WpaNone;
      break;
    case BssSecurityClass::Wpa2:
      mode = wpa2 ? AuthenticationMode::Wpa2 : AuthenticationMode::Wpa;
      break;
    case BssSecurityClass::Wpa2Psk:
      mode = wpa2 ? AuthenticationMode::Wpa2Psk : AuthenticationMode::WpaPsk;
      break;
  }
  start.authentication = static_cast<std::uint32_t>(profiles::CodeValue(mode));
  // "TKIP;AES" and "AES" give AES, and a text without "AES" gives TKIP. SecurityDialogStartFor
  // differs for a text naming neither cipher: it takes the second position.
  const bool aes = network.encryptionText.find("AES") != std::string::npos;
  start.encryption = profiles::CodeValue(aes ? EncryptionStatus::AesEnabled : EncryptionStatus::TkipEnabled);
  return start;
}

}  // namespace tessaly::sitesurvey
