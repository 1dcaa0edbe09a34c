#pragma once
// The complete configuration sent to the card by one activation. Built from
// the adapter key (ConfigurationActivation) or by the site survey page, then
// handed to the command queue, which owns it until it has been sent.
//
// Key records are owned by the request itself; which of them exist follows
// from the authentication mode and encryption status (OwnsWpaNoneKey,
// OwnsWepKeys). Copies made with CopyConnectRequest carry exactly those.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "driver/oid_catalog.h"
#include "security/key_rules.h"

namespace tessaly::profiles {

inline constexpr std::size_t kWepKeyCount = 4;
// 128-byte text fields keep a terminating zero: 127 characters at most.
inline constexpr std::size_t kDot1xTextCapacity = 127;
// The pre-shared key field is 64 bytes and is not terminated when full.
inline constexpr std::size_t kPreSharedKeyCapacity = 64;
inline constexpr std::size_t kThumbprintFieldSize = 152;
inline constexpr std::size_t kBssidSize = 6;
inline constexpr std::uint32_t kDefaultRtsThreshold = 2347;

// One NDIS_802_11_KEY record (KeyLength + 39 bytes), or none.
using KeyBlock = std::optional<std::vector<std::uint8_t>>;

struct ConnectRequest {
  std::uint32_t useBssid = 0;  // 1: join by bssid, 0: by ssid
  driver::SsidRecord ssid;     // NDIS_802_11_SSID
  std::array<std::uint8_t, kBssidSize> bssid{};
  std::uint32_t networkType = 0;   // 0 ad hoc, 1 infrastructure
  std::uint32_t preambleType = 0;  // 0 long, 2 automatic
  std::uint32_t rtsThresh = 0;
  std::uint32_t fragThresh = 0;
  std::int32_t authenType = 0;                 // NDIS authentication mode 0-7
  std::uint32_t encryption = 0;                // NDIS encryption status
  std::uint32_t txPower = 0;                   // list position 0-6
  KeyBlock wpaNoneKey;                         // 71 bytes, authentication mode 5
  std::array<KeyBlock, kWepKeyCount> wepKeys;  // slots 1-4
  std::int32_t psMode = 0;                     // NDIS power mode
  std::uint32_t acPowerCam = 0;
  std::uint32_t channelFrequencyKhz = 0;  // ad hoc channel, 0 when unknown
  std::uint32_t disassociateFirst = 0;
  std::int32_t applyAdapterSettings = 0;
  std::array<std::uint8_t, driver::kDesiredRatesSize> rates{};  // 500 kbit/s units
  std::array<std::uint8_t, driver::kAdvancedConfigRecordSize> advancedConfig{};
  std::uint32_t ccx2Control = 0;
  std::uint32_t countryRegion = 0;
  std::uint32_t use8021x = 0;
  std::uint32_t authenProtocol = 0;
  std::uint32_t tunnelProtocol = 0;
  std::uint32_t sessionResumption = 0;
  std::uint32_t useClientCert = 0;
  std::uint32_t useServerCert = 0;
  std::uint32_t intermediateCert = 0;
  std::uint32_t nameRule = 0;
  std::string id;  // each at most kDot1xTextCapacity characters
  std::string password;
  std::string tunnelId;
  std::string tunnelPassword;
  std::string serverName;
  std::string wpaPsk;  // at most kPreSharedKeyCapacity characters
  std::uint32_t preSharedKeyLength = 0;
  std::uint32_t passwordMode = 0;
  std::uint32_t serverCertLen = 0;
  std::array<std::uint8_t, kThumbprintFieldSize> serverCertData{};
  std::uint32_t clientCertLen = 0;
  std::array<std::uint8_t, kThumbprintFieldSize> clientCertData{};
  security::LeapConfigBlock leap;  // sent encoded as the 524-byte block
};

// Which key blocks a request owns, by its authentication mode and encryption.
bool OwnsWpaNoneKey(const ConnectRequest& request);
bool OwnsWepKeys(const ConnectRequest& request);

// A deep copy that carries only the key blocks the request owns.
ConnectRequest CopyConnectRequest(const ConnectRequest& request);

// The percent sent for a transmit power choice; -1 is full power, automatic.
std::int32_t TxPowerPercent(std::uint32_t txPower);

}  // namespace tessaly::profiles
