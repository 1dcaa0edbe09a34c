/*
 * Carries the security part of a profile between its stored form and what the editor shows.
 * CopySecurityValues moves the fields unchanged; the other functions translate between stored
 * numbers, list positions and flags. An encryption position has meaning only together with an
 * authentication type, since position 1 is AES under the WPA kinds and WEP otherwise. No state is
 * kept between calls.
 */
#include "editor/security_values.h"

#include "profiles/connect_request.h"

namespace tessaly::editor {

namespace {

using profiles::AuthenticationMode;
using profiles::CodeValue;
using profiles::EncryptionStatus;

constexpr std::uint32_t Code(AuthenticationMode mode) {
  return static_cast<std::uint32_t>(CodeValue(mode));
}

// Relies on the numeric order of AuthenticationMode: each value from Wpa through Wpa2Psk counts,
// whatever lies between.
bool IsWpaKind(std::uint32_t authenType) {
  return authenType >= Code(AuthenticationMode::Wpa) && authenType <= Code(AuthenticationMode::Wpa2Psk);
}

constexpr std::uint32_t kCcxBit = 0x1;
constexpr std::uint32_t kCckmBit = 0x2;

}  // namespace

// Assigns field by field so that the target keeps its name, SSID, channel and other settings; a
// new security field must be added here or the copy loses it.
void CopySecurityValues(const profiles::StationProfile& from, profiles::StationProfile& to) {
  to.authenType = from.authenType;
  to.encryption = from.encryption;
  to.leapEnabled = from.leapEnabled;
  to.leapUserName = from.leapUserName;
  to.leapPassword = from.leapPassword;
  to.wpaPsk = from.wpaPsk;
  to.wepKeyUse = from.wepKeyUse;
  to.wepKeyType = from.wepKeyType;
  to.wepKey = from.wepKey;
  to.use8021x = from.use8021x;
  to.authenProtocol = from.authenProtocol;
  to.tunnelProtocol = from.tunnelProtocol;
  to.identity = from.identity;
  to.password = from.password;
  to.tunnelIdentity = from.tunnelIdentity;
  to.tunnelPassword = from.tunnelPassword;
  to.sessionResumption = from.sessionResumption;
  to.passwordMode = from.passwordMode;
  to.useClientCert = from.useClientCert;
  to.useServerCert = from.useServerCert;
  to.clientCertLen = from.clientCertLen;
  to.clientCertData = from.clientCertData;
  to.serverCertLen = from.serverCertLen;
  to.serverCertData = from.serverCertData;
  to.serverName = from.serverName;
  to.nameRule = from.nameRule;
  to.intermediateCert = from.intermediateCert;
}

// Not reversible: Wpa becomes Open in ad hoc, and going back to infrastructure leaves it Open. A
// network type other than Infrastructure is handled as ad hoc.
std::uint32_t AuthenticationForNetworkType(std::uint32_t authenType, std::uint32_t networkType) {
  const bool infrastructure = networkType == CodeValue(profiles::NetworkType::Infrastructure);
  if (infrastructure)
    return authenType == Code(AuthenticationMode::WpaNone) ? Code(AuthenticationMode::WpaPsk) : authenType;
  if (authenType == Code(AuthenticationMode::WpaPsk)) return Code(AuthenticationMode::WpaNone);
  if (authenType == Code(AuthenticationMode::Wpa)) return Code(AuthenticationMode::Open);
  return authenType;
}

int EncryptionPositionForAdd(std::uint32_t encryptionStatus) {
  return encryptionStatus == CodeValue(EncryptionStatus::WepEnabled) ||
                 encryptionStatus == CodeValue(EncryptionStatus::AesEnabled)
             ? 1
             : 0;
}

std::uint32_t EncryptionOfPosition(std::uint32_t authenType, int position) {
  // A position other than 1, even -1, gives the first entry.
  if (IsWpaKind(authenType))
    return CodeValue(position == 1 ? EncryptionStatus::AesEnabled : EncryptionStatus::TkipEnabled);
  return CodeValue(position == 1 ? EncryptionStatus::WepEnabled : EncryptionStatus::Disabled);
}

CcxFlags CcxFlagsOf(std::uint32_t ccx2Control) {
  CcxFlags flags;
  flags.ccx = (ccx2Control & kCcxBit) != 0;
  // 0x1 gives ccx alone, 0x3 gives both and 0x2 neither.
  flags.cckm = flags.ccx && (ccx2Control & kCckmBit) != 0;
  return flags;
}

}  // namespace tessaly::editor
