#pragma once
// The 802.1X settings of one profile as the security form and the 802.1X
// sheet hand them to each other: copied whole, edited on a copy, taken back
// only on OK.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "profiles/profile_fields.h"

namespace tessaly::dot1x {

// A thumbprint array: room for a SHA-1 hash and more, zero-filled after it.
inline constexpr std::size_t kCertDataBytes = 150;
using CertData = std::array<std::uint8_t, kCertDataBytes>;

struct Dot1xSettings {
  std::uint32_t authenProtocol = 0;  // 0 PEAP, 1 TLS, 2 TTLS, 3 MD5-Challenge
  std::uint32_t tunnelProtocol = 3;
  std::uint32_t sessionResumption = 0;
  std::string id;
  std::string password;
  std::string tunnelId;
  std::string tunnelPassword;
  std::uint32_t passwordMode = 1;  // 0 soft token, 1 static password
  std::uint32_t useClientCert = 0;
  std::uint32_t useServerCert = 0;
  std::uint32_t intermediateCert = 0;
  std::string serverName;
  std::uint32_t nameRule = 0;  // 0 exact, 1 domain suffix
  std::uint32_t serverCertLen = 0;
  CertData serverCertData{};
  std::uint32_t clientCertLen = 0;
  CertData clientCertData{};

  bool operator==(const Dot1xSettings&) const = default;
};

// The bytes a length and array stand for: never more than the array holds.
std::span<const std::uint8_t> ThumbprintOf(std::uint32_t length, const CertData& data);
// Sets length and array from a thumbprint (cut to the array), zero-filling the rest.
void SetThumbprint(std::span<const std::uint8_t> thumbprint, std::uint32_t& length, CertData& data);

// A profile's 802.1X values; a thumbprint's length is the bytes the profile
// actually holds, at most the array.
Dot1xSettings Dot1xFromProfile(const profiles::StationProfile& profile);
void Dot1xIntoProfile(const Dot1xSettings& settings, profiles::StationProfile& profile);

}  // namespace tessaly::dot1x
