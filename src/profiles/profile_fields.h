#pragma once
// The stored form of a profile, described once. Every reader and writer of
// profile-named registry values (the store, configuration activation, the
// access-point default profile, the driver key's defaults, the command line)
// takes the names, kinds and forms from the table below rather than spelling
// them out again.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/registry.h"

namespace tessaly::profiles {

// A stored text longer than this is not read.
inline constexpr std::size_t kMaxProfileTextBytes = 127;
// The LEAP user name and password fill the driver's 256-byte LEAP fields,
// and a server name may be as long; such texts are read up to this length.
inline constexpr std::size_t kMaxLongTextBytes = 256;
// A thumbprint text of at most 127 characters holds at most 63 bytes.
inline constexpr std::size_t kMaxThumbprintBytes = 63;

inline constexpr std::uint32_t kRtsThresholdMax = 2347;
inline constexpr std::uint32_t kFragThresholdMin = 256;
inline constexpr std::uint32_t kFragThresholdMax = 2346;

// One named profile. The initial values are those of a profile newly made
// with Add before the user changes anything (and of the driver key's
// defaults); the caller supplies name, SSID, network type, channel (the first
// allowed one), authentication and encryption.
struct StationProfile {
  std::string name;

  // System configuration.
  std::string ssid;  // up to 32 bytes; empty: any network
  std::uint32_t channel = 1;
  std::uint32_t networkType = 1;   // 0 ad hoc, 1 infrastructure
  std::uint32_t preambleType = 2;  // 2 automatic, 0 long
  std::uint32_t acPowerCam = 0;
  std::uint32_t psMode = 0;
  std::uint32_t txPower = 0;  // list position, 0 Auto
  std::uint32_t useRts = 0;
  std::uint32_t rtsThreshold = 2347;  // 0-2347
  std::uint32_t useFrag = 0;
  std::uint32_t fragThreshold = 0;  // 256-2346 when in force

  // Authentication and security.
  std::uint32_t authenType = 0;  // NDIS authentication mode
  std::uint32_t encryption = 1;  // 0 WEP, 1 none, 4 TKIP, 6 AES
  std::uint32_t leapEnabled = 0;
  std::string leapUserName;
  std::string leapPassword;                   // secret
  std::string wpaPsk;                         // secret
  std::uint32_t wepKeyUse = 1;                // transmit key 1-4
  std::array<std::uint32_t, 4> wepKeyType{};  // 0 hex, 1 ASCII
  // Secrets, held as entered: hex digits for type 0, characters for type 1.
  // Always stored as hex digits.
  std::array<std::string, 4> wepKey;
  std::uint32_t use8021x = 0;

  // 802.1X.
  std::uint32_t authenProtocol = 0;  // 0 PEAP, 1 TLS, 2 TTLS, 3 MD5
  std::uint32_t tunnelProtocol = 3;
  std::string identity;
  std::string password;  // secret
  std::string tunnelIdentity;
  std::string tunnelPassword;  // secret
  std::uint32_t sessionResumption = 0;
  std::uint32_t passwordMode = 1;  // 0 soft token, 1 static
  std::uint32_t useClientCert = 0;
  std::uint32_t useServerCert = 0;
  std::uint32_t clientCertLen = 0;
  std::vector<std::uint8_t> clientCertData;  // SHA-1 thumbprint
  std::uint32_t serverCertLen = 0;           // 0 accepts any trusted authority
  std::vector<std::uint8_t> serverCertData;
  std::string serverName;
  std::uint32_t nameRule = 0;  // 0 exact, 1 domain suffix
  std::uint32_t intermediateCert = 0;

  bool operator==(const StationProfile&) const = default;
};

// The stored values of a profile, in their writing order.
enum class ProfileValue : std::uint8_t {
  Ssid,
  Channel,
  NetworkType,
  PreambleType,
  AcPowerCam,
  PsMode,
  TxPower,
  UseRts,
  RtsThresh,
  UseFrag,
  FragThresh,
  AuthenType,
  Encryption,
  LeapEnabled,
  LeapUserName,
  LeapPassword,
  WpaPsk,
  WepKeyUse,
  WepKey1Type,
  WepKey2Type,
  WepKey3Type,
  WepKey4Type,
  WepKey1,
  WepKey2,
  WepKey3,
  WepKey4,
  Use8021x,
  AuthenProtocol,
  TunnelProtocol,
  Id,
  Password,
  TunnelId,
  TunnelPassword,
  SessionResumption,
  PasswordMode,
  UseClientCert,
  UseServerCert,
  ClientCertLen,
  ClientCertData,
  ServerCertLen,
  ServerCertData,
  ServerName,
  NameRule,
  IntermediateCert,
};
inline constexpr std::size_t kProfileValueCount = 44;

// How a value is stored. Numbers are decimal text without leading zeros;
// secrets are protected and stored as REG_BINARY (an older installation's
// clear REG_SZ is still read).
enum class ValueKind : std::uint8_t { Number, Text, Secret };

struct ProfileField {
  ProfileValue value;
  std::string_view name;  // the registry value name
  ValueKind kind;
  // Range a loaded number is clamped to (only the thresholds have one).
  std::uint32_t min;
  std::uint32_t max;
  // The stored text of this value of a profile (a secret before protection).
  std::string (*encode)(const StationProfile& profile);
  // Takes a stored text (a secret revealed) into the profile; a text that is
  // no value of this field leaves the field as it was. Values are decoded in
  // table order, so a value may depend on those before it (a WEP key on its
  // form, a threshold on its switch, a thumbprint on its length).
  void (*decode)(const ProfileField& field, StationProfile& profile, std::string_view text);
  // A stored text (a secret revealed) longer than this is not read.
  std::size_t maxTextBytes = kMaxProfileTextBytes;

  bool IsSecret() const { return kind == ValueKind::Secret; }
};

// Key and value names compare as the registry compares them: without regard
// to the case of ASCII letters.
bool SameRegistryName(std::string_view a, std::string_view b);

// All stored values, in writing order.
std::span<const ProfileField> ProfileFields();
const ProfileField& FieldOf(ProfileValue value);
std::string_view ValueName(ProfileValue value);
// The field stored under `name` (compared without regard to case), or none.
const ProfileField* FindProfileField(std::string_view name);

// WEP key slot 0-3.
ProfileValue WepKeyValue(std::size_t slot);
ProfileValue WepKeyTypeValue(std::size_t slot);

// The values of a new profile as clear text, as a fresh driver installation
// writes them into the driver key and its Default subkey; `firstChannel` is
// the first channel the card's plan allows.
std::vector<platform::RegValue> FreshProfileValues(std::uint32_t firstChannel);

// A thumbprint length says no more than its bytes that were read: a length
// without (enough) data is cut to the bytes there are.
void LimitThumbprintLengths(StationProfile& profile);

// Adapter-wide values of the driver key that belong to no profile (the CCX
// word is driver::kCcx2ControlValue).
inline constexpr std::string_view kWirelessModeValue = "WirelessMode";
inline constexpr std::string_view kCountryRegionValue = "CountryRegion";
inline constexpr std::string_view kTxBurstValue = "TXBurst";
inline constexpr std::string_view kTurboRateValue = "TurboRate";
inline constexpr std::string_view kBgProtectionValue = "BGProtection";
inline constexpr std::string_view kShortSlotValue = "ShortSlot";
inline constexpr std::string_view kAdhocOfdmValue = "AdhocOfdm";
inline constexpr std::string_view kTransRateValue = "TransRate";

}  // namespace tessaly::profiles
