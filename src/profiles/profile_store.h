#pragma once
// Named connection profiles and the configuration in force, kept in the
// registry below the adapter key:
//   <adapter key>                          the configuration in force, "CurProfile"
//   <adapter key>\Profile\Station\<name>   one profile, 44 values
//   <adapter key>\Default                  the fallback configuration
// Every value is REG_SZ text except the secrets, which are stored protected
// as REG_BINARY. Nothing stays open between calls; failures are results.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/data_protection.h"
#include "platform/registry.h"

namespace tessaly::profiles {

// A stored text longer than this is not read.
inline constexpr std::size_t kMaxProfileTextBytes = 127;
// A thumbprint text of at most 127 characters holds at most 63 bytes.
inline constexpr std::size_t kMaxThumbprintBytes = 63;

inline constexpr std::uint32_t kRtsThresholdMax = 2347;
inline constexpr std::uint32_t kFragThresholdMin = 256;
inline constexpr std::uint32_t kFragThresholdMax = 2346;

// One named profile. The initial values are those of a profile newly made
// with Add before the user changes anything; the caller supplies name, SSID,
// network type, channel (the first allowed one), authentication and
// encryption.
struct StationProfile {
  std::string name;

  // System configuration.
  std::string ssid;                   // "SSID", up to 32 bytes; empty: any network
  std::uint32_t channel = 1;          // "Channel"
  std::uint32_t networkType = 1;      // "NetworkType": 0 ad hoc, 1 infrastructure
  std::uint32_t preambleType = 2;     // "PreambleType": 2 automatic, 0 long
  std::uint32_t acPowerCam = 0;       // "ACPowerCam"
  std::uint32_t psMode = 0;           // "PSMode"
  std::uint32_t txPower = 0;          // "TXPower": list position, 0 Auto
  std::uint32_t useRts = 0;           // "UseRts"
  std::uint32_t rtsThreshold = 2347;  // "RtsThresh", 0-2347
  std::uint32_t useFrag = 0;          // "UseFrag"
  std::uint32_t fragThreshold = 0;    // "FragThresh", 256-2346 when in force

  // Authentication and security.
  std::uint32_t authenType = 0;               // "AuthenType": NDIS authentication mode
  std::uint32_t encryption = 1;               // "Encryption": 0 WEP, 1 none, 4 TKIP, 6 AES
  std::uint32_t leapEnabled = 0;              // "LeapEnabled"
  std::string leapUserName;                   // "LeapUserName"
  std::string leapPassword;                   // "LeapPassword" (secret)
  std::string wpaPsk;                         // "WPAPSK" (secret)
  std::uint32_t wepKeyUse = 1;                // "WEPKeyUse": transmit key 1-4
  std::array<std::uint32_t, 4> wepKeyType{};  // "WEPKey1Type".."WEPKey4Type": 0 hex, 1 ASCII
  // "WEPKey1".."WEPKey4" (secrets), held as entered: hex digits for type 0,
  // characters for type 1. Always stored as hex digits.
  std::array<std::string, 4> wepKey;
  std::uint32_t use8021x = 0;  // "Use8021X"

  // 802.1X.
  std::uint32_t authenProtocol = 0;          // "AuthenProtocol": 0 PEAP, 1 TLS, 2 TTLS, 3 MD5
  std::uint32_t tunnelProtocol = 3;          // "TunnelProtocol"
  std::string identity;                      // "ID"
  std::string password;                      // "Password" (secret)
  std::string tunnelIdentity;                // "TunnelID"
  std::string tunnelPassword;                // "TunnelPassword" (secret)
  std::uint32_t sessionResumption = 0;       // "SessionResumption"
  std::uint32_t passwordMode = 1;            // "PasswordMode": 0 soft token, 1 static
  std::uint32_t useClientCert = 0;           // "UseClientCert"
  std::uint32_t useServerCert = 0;           // "UseServerCert"
  std::uint32_t clientCertLen = 0;           // "ClientCertLen"
  std::vector<std::uint8_t> clientCertData;  // "ClientCertData": SHA-1 thumbprint
  std::uint32_t serverCertLen = 0;           // "ServerCertLen": 0 accepts any trusted authority
  std::vector<std::uint8_t> serverCertData;  // "ServerCertData"
  std::string serverName;                    // "ServerName"
  std::uint32_t nameRule = 0;                // "NameRule": 0 exact, 1 domain suffix
  std::uint32_t intermediateCert = 0;        // "IntermediateCert"

  bool operator==(const StationProfile&) const = default;
};

enum class ProfilePresence { Exists, Absent, Unavailable };

// A profile name addresses exactly one subkey: it is not empty and holds no
// backslash (which would reach a nested key).
bool IsStorableProfileName(std::string_view name);

// The 44 values of a profile in their stored order and form. Secrets are
// protected with `protection`; a secret that cannot be protected is left out
// rather than written in clear.
std::vector<platform::RegValue> EncodeProfileValues(const StationProfile& profile,
                                                    const platform::DataProtection& protection,
                                                    bool* allSecretsProtected = nullptr);

// Fills the fields of `profile` from stored values (any order, names without
// regard to case); fields whose value is absent or unreadable keep theirs.
void DecodeProfileValues(const std::vector<platform::RegValue>& values, const platform::DataProtection& protection,
                         StationProfile& profile);

class ProfileStore {
 public:
  // `adapterKeyPath` is the adapter's driver key below HKEY_LOCAL_MACHINE.
  ProfileStore(platform::Registry& registry, const platform::DataProtection& protection, std::string adapterKeyPath);

  const std::string& AdapterKeyPath() const { return adapterKeyPath_; }
  std::string StationKeyPath() const;  // <adapter>\Profile\Station
  std::string DefaultKeyPath() const;  // <adapter>\Default
  // <adapter>\Profile\Station\<name>; nullopt for a name that is not storable.
  std::optional<std::string> ProfileKeyPath(std::string_view name) const;

  // Profile names in the registry's order; empty when the key cannot be read.
  std::vector<std::string> ListProfiles() const;
  ProfilePresence ProfileExists(std::string_view name) const;
  // Fills `profile` (which holds the caller's initial values); false when the
  // profile key cannot be opened, and then nothing changed.
  bool LoadProfile(std::string_view name, StationProfile& profile) const;
  // Creates the key when needed and writes all 44 values in one step; false
  // when the name is not storable or the values could not be written.
  bool SaveProfile(const StationProfile& profile) const;
  // Removes the profile with everything below it; false when the profiles
  // key cannot be opened or the name is not storable.
  bool DeleteProfile(std::string_view name) const;

  // "CurProfile": empty when absent or unreadable.
  std::string ReadCurrentProfile() const;
  bool WriteCurrentProfile(std::string_view name) const;

  // Copies every value (name, type, bytes) of one key into another, all or
  // nothing. Paths are below HKEY_LOCAL_MACHINE.
  bool CopyValues(std::string_view sourceKey, std::string_view destKey) const;

  std::optional<std::vector<std::uint8_t>> ProtectSecret(std::string_view text) const;
  // REG_BINARY is revealed, REG_SZ taken as clear text from an older
  // installation; anything that cannot be revealed is absent.
  std::optional<std::string> RevealSecret(const platform::RegValue& stored) const;

 private:
  platform::Registry& registry_;
  const platform::DataProtection& protection_;
  std::string adapterKeyPath_;
};

}  // namespace tessaly::profiles
