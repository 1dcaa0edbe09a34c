#include "profiles/configuration_activation.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "platform/byte_order.h"
#include "profiles/profile_store.h"
#include "security/key_rules.h"
#include "shell/command_queue.h"
#include "survey/channel_plan.h"

namespace tessaly::profiles {

namespace {

using platform::RegRoot;
using platform::RegType;

constexpr std::uint32_t kCcxEnabledBit = 0x1;
constexpr std::uint16_t kNdis51 = 0x0501;

// Advanced configuration record fields the adapter key overrides.
constexpr std::size_t kTxBurstOffset = 0;
constexpr std::size_t kTurboRateOffset = 4;
constexpr std::size_t kBgProtectionOffset = 8;
constexpr std::size_t kShortSlotOffset = 12;
constexpr std::size_t kAdhocOfdmOffset = 16;

using RateSet = std::array<std::uint8_t, driver::kDesiredRatesSize>;
constexpr RateSet kBOnlyRates = {22, 11, 4, 2, 0, 0, 0, 0};
constexpr RateSet kMixedRates = {108, 96, 72, 48, 22, 11, 4, 2};
constexpr RateSet kAOnlyRates = {108, 96, 72, 48, 36, 24, 18, 12};
constexpr std::array<std::uint8_t, 8> kAOnlySingleRates = {12, 18, 24, 36, 48, 72, 96, 108};
constexpr std::array<std::uint8_t, 12> kSingleRates = {2, 4, 11, 22, 12, 18, 24, 36, 48, 72, 96, 108};

RateSet SingleRate(std::uint8_t rate) {
  RateSet rates{};
  rates[0] = rate;
  return rates;
}

}  // namespace

std::uint32_t ParseLeadingDecimal(std::string_view text) {
  std::uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') break;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
    if (value > std::numeric_limits<std::uint32_t>::max()) return std::numeric_limits<std::uint32_t>::max();
  }
  return static_cast<std::uint32_t>(value);
}

RateSet RateSetFor(std::uint32_t wirelessMode, std::optional<std::uint32_t> transRate) {
  const RateSet defaults = wirelessMode == driver::kModeBOnly ? kBOnlyRates : kMixedRates;
  if (!transRate) return defaults;
  std::uint32_t r = *transRate;
  if ((wirelessMode == driver::kModeBOnly && r > 4) || (wirelessMode == driver::kModeAOnly && r > 8)) r = 0;
  if (wirelessMode == driver::kModeAOnly) {
    if (r == 0) return kAOnlyRates;
    if (r <= kAOnlySingleRates.size()) return SingleRate(kAOnlySingleRates[r - 1]);
    return defaults;
  }
  if (r == 0) return defaults;
  if (r <= kSingleRates.size()) return SingleRate(kSingleRates[r - 1]);
  return defaults;
}

// Reads the adapter key's values the way activation needs them: as text of
// at most 127 bytes, numbers by their leading digits, secrets revealed.
class ConfigurationActivation::KeyReader {
 public:
  KeyReader(platform::Registry& registry, std::string path, const platform::DataProtection& protection)
      : registry_(registry), path_(std::move(path)), store_(registry, protection, path_) {}

  std::optional<std::string> Text(std::string_view name) const {
    const auto value = registry_.GetValue(RegRoot::LocalMachine, path_, name);
    if (!value || value->type != RegType::Sz) return std::nullopt;
    return Bounded(value->AsText());
  }

  std::optional<std::uint32_t> Number(std::string_view name) const {
    const auto value = registry_.GetValue(RegRoot::LocalMachine, path_, name);
    if (!value) return std::nullopt;
    if (value->type == RegType::Dword) return value->AsDword();
    if (value->type != RegType::Sz) return std::nullopt;
    const auto text = Bounded(value->AsText());
    if (!text) return std::nullopt;
    return ParseLeadingDecimal(*text);
  }

  // A four-byte value ("CCX2Control"): a DWORD, else its leading digits.
  std::optional<std::uint32_t> Dword(std::string_view name) const {
    const auto value = registry_.GetValue(RegRoot::LocalMachine, path_, name);
    if (value && value->type == RegType::Binary && value->data.size() == 4) return ReadU32Le(value->data, 0);
    return Number(name);
  }

  std::optional<std::string> Secret(std::string_view name) const {
    const auto value = registry_.GetValue(RegRoot::LocalMachine, path_, name);
    if (!value) return std::nullopt;
    // Protected, or clear text from an older installation; one that cannot
    // be revealed counts as absent.
    auto text = store_.RevealSecret(*value);
    if (!text) return std::nullopt;
    return Bounded(std::move(*text));
  }

 private:
  static std::optional<std::string> Bounded(std::string text) {
    // Longer than the reader's buffer: unreadable, the field keeps its value.
    if (text.size() > kMaxStoredTextLength) return std::nullopt;
    return text;
  }

  platform::Registry& registry_;
  std::string path_;
  ProfileStore store_;
};

ConfigurationActivation::ConfigurationActivation(platform::Registry& registry,
                                                 const platform::DataProtection& protection,
                                                 driver::OidChannel& channel, driver::CardState& card,
                                                 shell::CommandQueue& queue, AvailabilityQuery supplicantAvailable)
    : registry_(registry),
      protection_(protection),
      channel_(channel),
      card_(card),
      queue_(queue),
      supplicantAvailable_(std::move(supplicantAvailable)) {}

void ConfigurationActivation::ApplyAdapterConfiguration(bool applyAdapterSettings) {
  auto request = BuildRequest(applyAdapterSettings);
  if (!request) return;
  if (queue_.EnqueueCommand(shell::QueuedCommand::Activate(std::move(request)))) queue_.RunCommandQueue();
}

std::unique_ptr<ConnectRequest> ConfigurationActivation::BuildRequest(bool applyAdapterSettings) {
  profileActivated_ = true;
  if (card_.adapterKeyPath.empty() || !registry_.KeyExists(RegRoot::LocalMachine, card_.adapterKeyPath)) {
    return nullptr;
  }
  const KeyReader key(registry_, card_.adapterKeyPath, protection_);
  auto request = std::make_unique<ConnectRequest>();

  request->useBssid = 0;
  if (auto ssid = key.Text("SSID")) request->ssid = driver::SsidFromText(*ssid);
  if (auto type = key.Number("NetworkType")) request->networkType = *type;
  if (auto ccx = key.Dword("CCX2Control")) request->ccx2Control = *ccx;

  if (applyAdapterSettings) ReadAdapterSettings(key, *request);

  if (auto preamble = key.Number("PreambleType")) request->preambleType = *preamble == 1 ? 2 : *preamble;

  request->rtsThresh = kDefaultRtsThreshold;
  if (key.Number("UseRts").value_or(0) != 0) {
    if (auto rts = key.Number("RtsThresh")) request->rtsThresh = *rts;
  }
  request->fragThresh = 0;
  if (key.Number("UseFrag").value_or(0) != 0) {
    if (auto frag = key.Number("FragThresh")) request->fragThresh = *frag;
  }

  if (auto auth = key.Number("AuthenType")) {
    request->authenType = *auth >= 8 ? 0 : static_cast<std::int32_t>(*auth);
  }
  if (auto encryption = key.Number("Encryption")) request->encryption = *encryption;

  ReadLeap(key, *request);
  if (auto use8021x = key.Number("Use8021X")) request->use8021x = *use8021x;
  if (request->leap.enabled) request->use8021x = 0;
  ReadDot1x(key, *request);
  ReadKeys(key, *request);
  if (auto power = key.Number("TXPower")) request->txPower = *power;
  ReadRadioMode(key, *request);
  request->disassociateFirst = 0;
  return request;
}

void ConfigurationActivation::ReadAdapterSettings(const KeyReader& key, ConnectRequest& request) {
  request.applyAdapterSettings = 1;

  std::uint32_t mode = key.Number("WirelessMode").value_or(0);
  if (mode > 1 && !card_.supports11a) mode = 0;
  mode = std::min<std::uint32_t>(mode, std::numeric_limits<std::int32_t>::max());
  card_.currentWirelessMode = static_cast<std::int32_t>(mode);

  // The card's own report first: the bytes past the known fields are its own
  // and travel back unchanged. A failed query leaves the record zero.
  request.advancedConfig.fill(0);
  channel_.Query(driver::OID_CARD_ADVANCED_CONFIG, request.advancedConfig);

  if (auto region = key.Number("CountryRegion")) request.countryRegion = *region;
  auto overwrite = [&](std::string_view name, std::size_t offset) {
    if (auto value = key.Number(name)) WriteU32Le(request.advancedConfig, offset, *value);
  };
  overwrite("TXBurst", kTxBurstOffset);
  overwrite("TurboRate", kTurboRateOffset);
  if (auto protection = key.Number("BGProtection")) {
    // Protection only matters where B and G stations share the air.
    const bool mixed = mode == driver::kModeBgMixed || mode == driver::kModeAbgMixed;
    WriteU32Le(request.advancedConfig, kBgProtectionOffset, mixed ? *protection : 0);
  }
  overwrite("ShortSlot", kShortSlotOffset);
  overwrite("AdhocOfdm", kAdhocOfdmOffset);

  request.rates = RateSetFor(mode, key.Number("TransRate"));
}

void ConfigurationActivation::ReadLeap(const KeyReader& key, ConnectRequest& request) {
  // The credentials go to the driver only for a LEAP profile: a disabled
  // block carries no user name and no password.
  const bool enabled = key.Number("LeapEnabled").value_or(0) != 0;
  std::string user;
  std::string password;
  if (enabled) {
    user = key.Text("LeapUserName").value_or(std::string());
    password = key.Secret("LeapPassword").value_or(std::string());
  }
  request.leap = security::MakeLeapConfigBlock(enabled, request.ccx2Control, user, password);
  if (!enabled) return;
  // LEAP runs with WEP, or with TKIP only when CCX is on.
  const bool ccxOn = (request.ccx2Control & kCcxEnabledBit) != 0;
  const bool allowed = request.encryption == driver::kEncTkipEnabled || request.encryption == driver::kEncWepEnabled;
  if (!ccxOn || !allowed) request.encryption = driver::kEncWepEnabled;
}

void ConfigurationActivation::ReadDot1x(const KeyReader& key, ConnectRequest& request) {
  const bool wpaEnterprise = request.authenType == static_cast<std::int32_t>(driver::kAuthWpa) ||
                             request.authenType == static_cast<std::int32_t>(driver::kAuthWpa2);
  if (!supplicantAvailable_ || !supplicantAvailable_()) return;
  if (!wpaEnterprise && request.use8021x != 1) return;

  auto number = [&](std::string_view name, std::uint32_t& field) {
    if (auto value = key.Number(name)) field = *value;
  };
  auto text = [&](std::string_view name, std::string& field) {
    if (auto value = key.Text(name)) field = *value;
  };
  auto secret = [&](std::string_view name, std::string& field) {
    if (auto value = key.Secret(name)) field = *value;
  };
  // Never more bytes than the length says, the text holds or the field takes;
  // the length carried is the count actually decoded.
  auto thumbprint = [&](std::string_view lengthName, std::string_view dataName, std::uint32_t& length,
                        std::array<std::uint8_t, kThumbprintFieldSize>& data) {
    const std::uint32_t stored = key.Number(lengthName).value_or(0);
    const std::string hex = key.Text(dataName).value_or(std::string());
    const std::size_t count = std::min<std::size_t>({stored, hex.size() / 2, data.size()});
    const auto bytes = security::DecodeHexBytes(hex, count);
    std::copy_n(bytes.begin(), std::min(bytes.size(), count), data.begin());
    length = static_cast<std::uint32_t>(count);
  };

  number("AuthenProtocol", request.authenProtocol);
  number("TunnelProtocol", request.tunnelProtocol);
  text("ID", request.id);
  secret("Password", request.password);
  text("TunnelID", request.tunnelId);
  secret("TunnelPassword", request.tunnelPassword);
  number("SessionResumption", request.sessionResumption);
  number("PasswordMode", request.passwordMode);
  number("UseClientCert", request.useClientCert);
  if (request.useClientCert != 0) {
    thumbprint("ClientCertLen", "ClientCertData", request.clientCertLen, request.clientCertData);
  }
  number("UseServerCert", request.useServerCert);
  if (request.useServerCert != 0) {
    thumbprint("ServerCertLen", "ServerCertData", request.serverCertLen, request.serverCertData);
  }
  text("ServerName", request.serverName);
  number("NameRule", request.nameRule);
  number("IntermediateCert", request.intermediateCert);
}

void ConfigurationActivation::ReadKeys(const KeyReader& key, ConnectRequest& request) {
  const std::int32_t auth = request.authenType;
  if (auth == static_cast<std::int32_t>(driver::kAuthWpaPsk) ||
      auth == static_cast<std::int32_t>(driver::kAuthWpa2Psk)) {
    std::string psk = key.Secret("WPAPSK").value_or(std::string());
    // The field holds 64 characters; a longer stored text is not a key.
    if (psk.size() > kPreSharedKeyCapacity) psk.clear();
    request.wpaPsk = psk;
    request.preSharedKeyLength = static_cast<std::uint32_t>(psk.size());
    return;
  }
  if (auth == static_cast<std::int32_t>(driver::kAuthWpaNone)) {
    // A text too long for a key is refused by the key rules (no key is sent)
    // rather than emptied into a key derived from nothing.
    const std::string psk = key.Secret("WPAPSK").value_or(std::string());
    if (auto record = security::BuildWpaNoneKeyRecord(psk, driver::SsidText(request.ssid))) {
      request.wpaNoneKey = std::vector<std::uint8_t>(record->begin(), record->end());
    }
    return;
  }
  if (!OwnsWepKeys(request) || request.leap.enabled) return;
  const std::uint32_t keyUse = key.Number("WEPKeyUse").value_or(0);
  for (std::size_t slot = 0; slot < kWepKeyCount; ++slot) {
    const std::string name = "WEPKey" + std::to_string(slot + 1);
    const auto text = key.Secret(name);
    if (!text || text->empty()) continue;
    request.wepKeys[slot] = security::BuildWepKeyRecord(static_cast<int>(slot), *text, keyUse == slot + 1);
  }
}

void ConfigurationActivation::ReadRadioMode(const KeyReader& key, ConnectRequest& request) {
  if (request.networkType != driver::kNetworkAdHoc) {
    if (auto mode = key.Number("PSMode")) {
      std::uint32_t value = *mode;
      if (value >= 3) value = driver::kPowerCam;
      if (value == 1) value = driver::kPowerFastPsp;
      request.psMode = static_cast<std::int32_t>(value);
    }
    if (card_.driverVersion >= kNdis51) {
      if (auto cam = key.Number("ACPowerCam")) request.acPowerCam = *cam;
    }
    return;
  }
  if (auto channel = key.Number("Channel")) {
    request.channelFrequencyKhz = survey::FrequencyOfChannel(*channel).value_or(0);
  }
}

}  // namespace tessaly::profiles
