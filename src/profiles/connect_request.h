#pragma once
// The complete configuration sent to the card by one activation. Built from
// the adapter key (ConfigurationActivation) or by the site survey page, then
// handed to the command queue, which owns it until it has been sent.
//
// Key records are owned by the request itself; which of them exist follows
// from the authentication mode and encryption status (UsesWpaNoneKey,
// UsesStaticWep). Copies made with CopyConnectRequest carry exactly those.
//
// The code fields are enums whose values are those sent to the driver and
// stored in the registry. A stored number outside the named values travels
// unchanged: the enums have fixed underlying types for that reason.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>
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

enum class NetworkType : std::uint32_t { AdHoc = 0, Infrastructure = 1 };

enum class Preamble : std::uint32_t { Long = 0, Short = 1, Automatic = 2 };

// NDIS authentication mode.
enum class AuthenticationMode : std::int32_t {
  Open = 0,
  Shared = 1,
  AutoSwitch = 2,
  Wpa = 3,
  WpaPsk = 4,
  WpaNone = 5,
  Wpa2 = 6,
  Wpa2Psk = 7,
};

// NDIS encryption status.
enum class EncryptionStatus : std::uint32_t {
  WepEnabled = 0,
  Disabled = 1,
  WepKeyAbsent = 2,
  NotSupported = 3,
  TkipEnabled = 4,
  TkipKeyAbsent = 5,
  AesEnabled = 6,
  AesKeyAbsent = 7,
};

// NDIS power mode.
enum class PowerMode : std::int32_t { ConstantlyAwake = 0, MaxPowerSave = 1, FastPowerSave = 2 };

// The 802.1X outer method ("AuthenProtocol").
enum class Dot1xMethod : std::uint32_t { Peap = 0, Tls = 1, Ttls = 2, Md5Challenge = 3 };

// The tunnelled inner method ("TunnelProtocol"). PEAP uses EapMsChapV2,
// EapTls and GenericTokenCard; TTLS uses Chap to MsChapV2 and Pap.
enum class TunnelMethod : std::uint32_t {
  Chap = 0,
  Md5 = 1,
  MsChap = 2,
  MsChapV2 = 3,
  Pap = 4,
  EapTls = 5,
  GenericTokenCard = 6,
};

enum class SessionResumption : std::uint32_t {
  Disabled = 0,
  Reauthenticate = 1,
  Roaming = 2,
  SameSsid = 3,
  Always = 4
};

// How a Generic Token Card profile answers: a one-time password asked at
// each connection, or a stored password.
enum class PasswordMode : std::uint32_t { SoftToken = 0, StaticPassword = 1 };

// The number sent or stored for a code.
template <typename Code>
constexpr auto CodeValue(Code code) {
  return static_cast<std::underlying_type_t<Code>>(code);
}

// One NDIS_802_11_KEY record (KeyLength + 39 bytes), or none.
using KeyBlock = std::optional<std::vector<std::uint8_t>>;

struct ConnectRequest {
  std::uint32_t useBssid = 0;  // 1: join by bssid, 0: by ssid
  driver::SsidRecord ssid;     // NDIS_802_11_SSID
  std::array<std::uint8_t, kBssidSize> bssid{};
  NetworkType networkType = NetworkType::AdHoc;
  Preamble preambleType = Preamble::Long;
  std::uint32_t rtsThresh = 0;
  std::uint32_t fragThresh = 0;
  AuthenticationMode authenType = AuthenticationMode::Open;
  EncryptionStatus encryption = EncryptionStatus::WepEnabled;
  std::uint32_t txPower = 0;                   // list position 0-6
  KeyBlock wpaNoneKey;                         // 71 bytes, WPA-None
  std::array<KeyBlock, kWepKeyCount> wepKeys;  // slots 1-4
  PowerMode psMode = PowerMode::ConstantlyAwake;
  std::uint32_t acPowerCam = 0;
  std::uint32_t channelFrequencyKhz = 0;  // ad hoc channel, 0 when unknown (none is sent)
  std::uint32_t disassociateFirst = 0;
  std::int32_t applyAdapterSettings = 0;
  std::array<std::uint8_t, driver::kDesiredRatesSize> rates{};  // 500 kbit/s units
  std::array<std::uint8_t, driver::kAdvancedConfigRecordSize> advancedConfig{};
  std::uint32_t ccx2Control = 0;
  std::uint32_t countryRegion = 0;
  std::uint32_t use8021x = 0;
  Dot1xMethod authenProtocol = Dot1xMethod::Peap;
  TunnelMethod tunnelProtocol = TunnelMethod::Chap;
  SessionResumption sessionResumption = SessionResumption::Disabled;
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
  PasswordMode passwordMode = PasswordMode::SoftToken;
  std::uint32_t serverCertLen = 0;
  std::array<std::uint8_t, kThumbprintFieldSize> serverCertData{};
  std::uint32_t clientCertLen = 0;
  std::array<std::uint8_t, kThumbprintFieldSize> clientCertData{};
  security::LeapConfigBlock leap;  // sent encoded as the 524-byte block
};

// What a request asks of the card and the supplicant, decided here once.
//
// WPA or WPA2 with 802.1X authentication.
bool UsesWpaEnterprise(const ConnectRequest& request);
// An 802.1X session through the supplicant: WPA or WPA2, or 802.1X on top of
// Open or Shared.
bool UsesDot1x(const ConnectRequest& request);
// WPA-PSK or WPA2-PSK: the supplicant gets the pre-shared key.
bool UsesPreSharedKey(const ConnectRequest& request);
// Ad hoc WPA-None: the request owns the one derived key.
bool UsesWpaNoneKey(const ConnectRequest& request);
// Static WEP keys: Shared authentication or WEP encryption, unless the
// request is WPA-None. The request owns a key record per slot that has a key.
bool UsesStaticWep(const ConnectRequest& request);

// A deep copy that carries only the key blocks the request owns.
ConnectRequest CopyConnectRequest(const ConnectRequest& request);

// The percent sent for a transmit power choice; -1 is full power, automatic.
std::int32_t TxPowerPercent(std::uint32_t txPower);

}  // namespace tessaly::profiles
