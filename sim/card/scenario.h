#pragma once
// The radio world of the simulated card: the card's own facts and the
// networks around it, read from a JSON scenario file. Parsing never throws
// and never crashes on a bad file: it reports the first problem as text.
#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tessaly::sim {

using MacAddress = std::array<std::uint8_t, 6>;

enum class NetworkSecurity {
  Open,
  Wep,
  WpaPsk,      // WPA (vendor element) with a pre-shared key
  Wpa2Psk,     // RSN element with a pre-shared key
  WpaWpa2Psk,  // both elements, pre-shared key
  WpaEap,      // WPA with 802.1X
  Wpa2Eap,     // RSN with 802.1X
  WpaWpa2Eap,
};

// Which authentication a WEP access point accepts.
enum class WepAuth { Open, Shared, Both };

enum class Cipher : std::uint8_t { Tkip = 2, Ccmp = 4 };

struct EapCredentials {
  std::string method;       // "peap", "tls", "ttls", "md5"
  std::string innerMethod;  // "mschapv2", ...
  std::string identity;
  std::string password;
  std::string tunnelIdentity;
  std::string tunnelPassword;
};

struct ScenarioNetwork {
  std::string ssid;  // 0-32 bytes
  MacAddress bssid{};
  bool adHoc = false;
  bool hidden = false;  // SSID left out of beacons
  int channel = 1;
  int signalDbm = -60;
  int rateMbps = 54;
  int beaconInterval = 100;
  std::array<std::uint8_t, 4> apIpAddress{};  // 0.0.0.0: none reported
  NetworkSecurity security = NetworkSecurity::Open;
  // WEP
  WepAuth wepAuth = WepAuth::Both;
  int wepKeyIndex = 0;               // 0-3 (the file says 1-4)
  std::vector<std::uint8_t> wepKey;  // 5 or 13 bytes
  // WPA family
  std::vector<Cipher> pairwise;  // in element order
  Cipher group = Cipher::Tkip;
  std::string passphrase;  // PSK networks: 8-63 characters or 64 hex digits
  EapCredentials eap;      // 802.1X networks

  bool UsesWpaElement() const;
  bool UsesRsnElement() const;
  bool UsesPsk() const;
  bool IsWpaFamily() const { return UsesWpaElement() || UsesRsnElement(); }
};

struct ScenarioCard {
  MacAddress mac{0x02, 0x54, 0x53, 0x00, 0x00, 0x01};
  bool usb = false;
  int region = 0;  // 0-7
  bool regionFixed = false;
  bool supports11a = false;
  std::uint16_t driverVersion = 0x0501;
  std::array<std::uint8_t, 2> eepromVersion{1, 2};
  bool hardwareRadioOn = true;
  std::uint32_t internalError = 0;
  std::string driverKeyIndex = "0007";  // NNNN below the network class key
  std::string instanceId = "{6A3E1C52-9B0D-4F7A-8E21-5C4D7B9F0A13}";
  std::uint32_t seed = 1;  // drives the slow wander of signal and noise
  int noiseDbm = -92;
};

struct Scenario {
  ScenarioCard card;
  std::vector<ScenarioNetwork> networks;
};

// false with a one-line message naming the field at fault.
bool ParseScenario(std::string_view jsonText, Scenario& out, std::string& error);
bool LoadScenarioFile(const std::filesystem::path& file, Scenario& out, std::string& error);

// Helpers shared with the control commands.
// "02-54-53-00-00-01" or "02:54:53:00:00:01", either case.
std::optional<MacAddress> ParseMacAddress(std::string_view text);
std::string FormatMacAddress(const MacAddress& mac);  // "02-54-53-00-00-01"

// Channel ↔ centre frequency in kHz, from the one channel table
// (driver/channel_plan.h); 0 / nullopt for anything else.
std::uint32_t FrequencyKhzOfChannel(int channel);
std::optional<int> ChannelOfFrequencyKhz(std::uint32_t khz);

}  // namespace tessaly::sim
