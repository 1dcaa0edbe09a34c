/*
 * Converts 802.1X settings field by field between a stored profile and the record the sheet edits.
 * Only the thumbprints change form: the profile holds a byte vector, the record a fixed array that
 * is zero after the used bytes, each with a separate length. Both directions cut the length to the
 * bytes really held, so length and bytes agree after a conversion.
 */
#include "dot1x/dot1x_settings.h"

#include <algorithm>

namespace tessaly::dot1x {

// The span views the caller's array and must not outlive it. A length of 200 gives 150 bytes; 0
// gives an empty span.
std::span<const std::uint8_t> ThumbprintOf(std::uint32_t length, const CertData& data) {
  return std::span(data).first(std::min<std::size_t>(length, data.size()));
}

// The thumbprint must not be a view of data itself, because the array is zeroed before the copy.
// The zeroes also keep the record's member-wise comparison from seeing leftovers of a longer
// thumbprint.
void SetThumbprint(std::span<const std::uint8_t> thumbprint, std::uint32_t& length, CertData& data) {
  const std::size_t count = std::min(thumbprint.size(), data.size());
  data.fill(0);
  std::copy_n(thumbprint.begin(), count, data.begin());
  length = static_cast<std::uint32_t>(count);
}

namespace {

// The profile's length and vector may disagree and the smaller wins: length 20 with 16 bytes gives
// 16.
void ThumbprintFromProfile(std::uint32_t storedLength, const std::vector<std::uint8_t>& bytes, std::uint32_t& length,
                           CertData& data) {
  SetThumbprint(std::span(bytes).first(std::min<std::size_t>(storedLength, bytes.size())), length, data);
}

}  // namespace

Dot1xSettings Dot1xFromProfile(const profiles::StationProfile& p) {
  Dot1xSettings s;
  s.authenProtocol = p.authenProtocol;
  s.tunnelProtocol = p.tunnelProtocol;
  s.sessionResumption = p.sessionResumption;
  s.id = p.identity;
  s.password = p.password;
  s.tunnelId = p.tunnelIdentity;
  s.tunnelPassword = p.tunnelPassword;
  s.passwordMode = p.passwordMode;
  s.useClientCert = p.useClientCert;
  s.useServerCert = p.useServerCert;
  s.intermediateCert = p.intermediateCert;
  s.serverName = p.serverName;
  s.nameRule = p.nameRule;
  ThumbprintFromProfile(p.serverCertLen, p.serverCertData, s.serverCertLen, s.serverCertData);
  ThumbprintFromProfile(p.clientCertLen, p.clientCertData, s.clientCertLen, s.clientCertData);
  return s;
}

void Dot1xIntoProfile(const Dot1xSettings& s, profiles::StationProfile& p) {
  p.authenProtocol = s.authenProtocol;
  p.tunnelProtocol = s.tunnelProtocol;
  p.sessionResumption = s.sessionResumption;
  p.identity = s.id;
  p.password = s.password;
  p.tunnelIdentity = s.tunnelId;
  p.tunnelPassword = s.tunnelPassword;
  p.passwordMode = s.passwordMode;
  p.useClientCert = s.useClientCert;
  p.useServerCert = s.useServerCert;
  p.intermediateCert = s.intermediateCert;
  p.serverName = s.serverName;
  p.nameRule = s.nameRule;
  // The length is written from the cut span, not from the record, so it equals the vector's size.
  const auto server = ThumbprintOf(s.serverCertLen, s.serverCertData);
  p.serverCertLen = static_cast<std::uint32_t>(server.size());
  p.serverCertData.assign(server.begin(), server.end());
  const auto client = ThumbprintOf(s.clientCertLen, s.clientCertData);
  p.clientCertLen = static_cast<std::uint32_t>(client.size());
  p.clientCertData.assign(client.begin(), client.end());
}

}  // namespace tessaly::dot1x
