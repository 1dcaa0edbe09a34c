#include "profiles/configuration_activation.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "driver/card_queries.h"
#include "driver/ccx2_control.h"
#include "driver/channel_plan.h"
#include "platform/byte_order.h"
#include "platform/hex_text.h"
#include "platform/stored_number.h"
#include "profiles/profile_fields.h"
#include "profiles/profile_store.h"
#include "security/key_rules.h"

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
// at most 127 bytes, numbers by their leading digits (a text without digits
// is 0), secrets revealed.
class ConfigurationActivation::KeyReader {
 public:
  KeyReader(platform::Registry& registry, std::string path, const platform::DataProtection& protection)
      : registry_(registry), path_(std::move(path)), protection_(protection) {}

  // A profile value's text; a secret revealed (protected, or clear text from
  // an older installation). A protected secret that cannot be revealed is
  // absent here and remembered: the request must not go out without it.
  std::optional<std::string> Text(ProfileValue which) const {
    const ProfileField& field = FieldOf(which);
    const auto value = registry_.GetValue(RegRoot::LocalMachine, path_, field.name);
    if (!value) return std::nullopt;
    if (field.IsSecret()) {
      StoredSecret secret = ReadStoredSecret(*value, protection_);
      if (secret.state == SecretState::kUnrevealable) secretsUnrevealable_ = true;
      if (secret.state != SecretState::kRevealed) return std::nullopt;
      return Bounded(std::move(secret.text), field.maxTextBytes);
    }
    if (value->type != RegType::Sz) return std::nullopt;
    return Bounded(value->AsText(), field.maxTextBytes);
  }

  std::optional<std::uint32_t> Number(ProfileValue which) const { return Number(ValueName(which)); }

  std::optional<std::uint32_t> Number(std::string_view name) const {
    const auto value = registry_.GetValue(RegRoot::LocalMachine, path_, name);
    if (!value) return std::nullopt;
    if (value->type == RegType::Dword) return value->AsDword();
    if (value->type != RegType::Sz) return std::nullopt;
    const auto text = Bounded(value->AsText());
    if (!text) return std::nullopt;
    return platform::LeadingDigits(*text);
  }

  // A four-byte value ("CCX2Control"): a DWORD, else its leading digits.
  std::optional<std::uint32_t> Dword(std::string_view name) const {
    const auto value = registry_.GetValue(RegRoot::LocalMachine, path_, name);
    if (value && value->type == RegType::Binary && value->data.size() == 4) return ReadU32Le(value->data, 0);
    return Number(name);
  }

  bool SecretsUnrevealable() const { return secretsUnrevealable_; }

 private:
  static std::optional<std::string> Bounded(std::string text, std::size_t maxBytes = kMaxProfileTextBytes) {
    // Longer than the reader's buffer: unreadable, the field keeps its value.
    if (text.size() > maxBytes) return std::nullopt;
    return text;
  }

  platform::Registry& registry_;
  std::string path_;
  const platform::DataProtection& protection_;
  mutable bool secretsUnrevealable_ = false;
};

ConfigurationActivation::ConfigurationActivation(platform::Registry& registry,
                                                 const platform::DataProtection& protection,
                                                 driver::OidChannel& channel, driver::CardState& card,
                                                 ActivationSink& queue, AvailabilityQuery supplicantAvailable)
    : registry_(registry),
      protection_(protection),
      channel_(channel),
      card_(card),
      queue_(queue),
      supplicantAvailable_(std::move(supplicantAvailable)) {}

ActivationResult ConfigurationActivation::ApplyAdapterConfiguration(bool applyAdapterSettings) {
  ActivationResult result = ActivationResult::kEnqueued;
  auto request = BuildRequest(applyAdapterSettings, &result);
  if (!request) return result;
  queue_.EnqueueActivation(std::move(request));
  return ActivationResult::kEnqueued;
}

std::unique_ptr<ConnectRequest> ConfigurationActivation::BuildRequest(bool applyAdapterSettings,
                                                                      ActivationResult* result) {
  ActivationResult ignored = ActivationResult::kEnqueued;
  ActivationResult& outcome = result ? *result : ignored;
  outcome = ActivationResult::kEnqueued;
  profileActivated_ = true;
  if (card_.adapterKeyPath.empty() || !registry_.KeyExists(RegRoot::LocalMachine, card_.adapterKeyPath)) {
    outcome = ActivationResult::kNoAdapterKey;
    return nullptr;
  }
  const KeyReader key(registry_, card_.adapterKeyPath, protection_);
  auto request = std::make_unique<ConnectRequest>();

  request->useBssid = 0;
  if (auto ssid = key.Text(ProfileValue::Ssid)) request->ssid = driver::SsidFromText(*ssid);
  if (auto type = key.Number(ProfileValue::NetworkType)) request->networkType = NetworkType{*type};
  if (auto ccx = key.Dword(driver::kCcx2ControlValue)) request->ccx2Control = *ccx;

  if (applyAdapterSettings) ReadAdapterSettings(key, *request);

  if (auto preamble = key.Number(ProfileValue::PreambleType)) {
    // A stored "short" is sent as automatic.
    const Preamble stored{*preamble};
    request->preambleType = stored == Preamble::Short ? Preamble::Automatic : stored;
  }

  request->rtsThresh = kDefaultRtsThreshold;
  if (key.Number(ProfileValue::UseRts).value_or(0) != 0) {
    if (auto rts = key.Number(ProfileValue::RtsThresh)) request->rtsThresh = *rts;
  }
  request->fragThresh = 0;
  if (key.Number(ProfileValue::UseFrag).value_or(0) != 0) {
    if (auto frag = key.Number(ProfileValue::FragThresh)) request->fragThresh = *frag;
  }

  if (auto auth = key.Number(ProfileValue::AuthenType)) {
    // Beyond the known modes: Open.
    request->authenType = *auth > CodeValue(AuthenticationMode::Wpa2Psk)
                              ? AuthenticationMode::Open
                              : AuthenticationMode{static_cast<std::int32_t>(*auth)};
  }
  if (auto encryption = key.Number(ProfileValue::Encryption)) request->encryption = EncryptionStatus{*encryption};

  ReadLeap(key, *request);
  if (auto use8021x = key.Number(ProfileValue::Use8021x)) request->use8021x = *use8021x;
  if (request->leap.enabled) request->use8021x = 0;
  ReadDot1x(key, *request);
  ReadKeys(key, *request);
  if (auto power = key.Number(ProfileValue::TxPower)) request->txPower = *power;
  ReadRadioMode(key, *request);
  request->disassociateFirst = 0;
  if (key.SecretsUnrevealable()) {
    outcome = ActivationResult::kSecretsUnrevealable;
    return nullptr;
  }
  return request;
}

void ConfigurationActivation::ReadAdapterSettings(const KeyReader& key, ConnectRequest& request) {
  request.applyAdapterSettings = 1;

  std::uint32_t mode = key.Number(kWirelessModeValue).value_or(0);
  if (mode > 1 && !card_.supports11a) mode = 0;
  mode = std::min<std::uint32_t>(mode, std::numeric_limits<std::int32_t>::max());
  card_.currentWirelessMode = static_cast<std::int32_t>(mode);

  // The card's own report first: the bytes past the known fields are its own
  // and travel back unchanged. A failed query leaves the record zero.
  request.advancedConfig = driver::EncodeAdvancedConfig(
      driver::CardQueries(channel_).AdvancedConfig().value_or(driver::AdvancedConfigRecord{}));

  if (auto region = key.Number(kCountryRegionValue)) request.countryRegion = *region;
  auto overwrite = [&](std::string_view name, std::size_t offset) {
    if (auto value = key.Number(name)) WriteU32Le(request.advancedConfig, offset, *value);
  };
  overwrite(kTxBurstValue, kTxBurstOffset);
  overwrite(kTurboRateValue, kTurboRateOffset);
  if (auto protection = key.Number(kBgProtectionValue)) {
    // Protection only matters where B and G stations share the air.
    const bool mixed = mode == driver::kModeBgMixed || mode == driver::kModeAbgMixed;
    WriteU32Le(request.advancedConfig, kBgProtectionOffset, mixed ? *protection : 0);
  }
  overwrite(kShortSlotValue, kShortSlotOffset);
  overwrite(kAdhocOfdmValue, kAdhocOfdmOffset);

  request.rates = RateSetFor(mode, key.Number(kTransRateValue));
}

void ConfigurationActivation::ReadLeap(const KeyReader& key, ConnectRequest& request) {
  // The credentials go to the driver only for a LEAP profile: a disabled
  // block carries no user name and no password.
  const bool enabled = key.Number(ProfileValue::LeapEnabled).value_or(0) != 0;
  std::string user;
  std::string password;
  if (enabled) {
    user = key.Text(ProfileValue::LeapUserName).value_or(std::string());
    password = key.Text(ProfileValue::LeapPassword).value_or(std::string());
  }
  request.leap = security::MakeLeapConfigBlock(enabled, request.ccx2Control, user, password);
  if (!enabled) return;
  // LEAP runs with WEP, or with TKIP only when CCX is on.
  const bool ccxOn = (request.ccx2Control & kCcxEnabledBit) != 0;
  const bool allowed =
      request.encryption == EncryptionStatus::TkipEnabled || request.encryption == EncryptionStatus::WepEnabled;
  if (!ccxOn || !allowed) request.encryption = EncryptionStatus::WepEnabled;
}

void ConfigurationActivation::ReadDot1x(const KeyReader& key, ConnectRequest& request) {
  if (!supplicantAvailable_ || !supplicantAvailable_()) return;
  // The stored switch counts only as exactly 1 here (the queue's session
  // takes any non-zero one).
  if (!UsesWpaEnterprise(request) && request.use8021x != 1) return;

  auto number = [&](ProfileValue which, std::uint32_t& field) {
    if (auto value = key.Number(which)) field = *value;
  };
  auto code = [&](ProfileValue which, auto& field) {
    using Code = std::remove_reference_t<decltype(field)>;
    if (auto value = key.Number(which)) field = Code{*value};
  };
  auto text = [&](ProfileValue which, std::string& field) {
    if (auto value = key.Text(which)) field = *value;
  };
  // Never more bytes than the length says, the text holds or the field takes;
  // the length carried is the count actually decoded (none from a text that
  // is not hex digits).
  auto thumbprint = [&](ProfileValue lengthValue, ProfileValue dataValue, std::uint32_t& length,
                        std::array<std::uint8_t, kThumbprintFieldSize>& data) {
    const std::uint32_t stored = key.Number(lengthValue).value_or(0);
    std::string hex = key.Text(dataValue).value_or(std::string());
    if (!platform::IsHexText(hex)) hex.clear();
    const std::size_t count = std::min<std::size_t>({stored, hex.size() / 2, data.size()});
    const auto bytes = security::DecodeHexBytes(hex, count);
    std::copy_n(bytes.begin(), std::min(bytes.size(), count), data.begin());
    length = static_cast<std::uint32_t>(count);
  };

  code(ProfileValue::AuthenProtocol, request.authenProtocol);
  code(ProfileValue::TunnelProtocol, request.tunnelProtocol);
  text(ProfileValue::Id, request.id);
  text(ProfileValue::Password, request.password);
  text(ProfileValue::TunnelId, request.tunnelId);
  text(ProfileValue::TunnelPassword, request.tunnelPassword);
  code(ProfileValue::SessionResumption, request.sessionResumption);
  code(ProfileValue::PasswordMode, request.passwordMode);
  number(ProfileValue::UseClientCert, request.useClientCert);
  if (request.useClientCert != 0) {
    thumbprint(ProfileValue::ClientCertLen, ProfileValue::ClientCertData, request.clientCertLen,
               request.clientCertData);
  }
  number(ProfileValue::UseServerCert, request.useServerCert);
  if (request.useServerCert != 0) {
    thumbprint(ProfileValue::ServerCertLen, ProfileValue::ServerCertData, request.serverCertLen,
               request.serverCertData);
  }
  text(ProfileValue::ServerName, request.serverName);
  number(ProfileValue::NameRule, request.nameRule);
  number(ProfileValue::IntermediateCert, request.intermediateCert);
}

void ConfigurationActivation::ReadKeys(const KeyReader& key, ConnectRequest& request) {
  if (UsesPreSharedKey(request)) {
    std::string psk = key.Text(ProfileValue::WpaPsk).value_or(std::string());
    // The field holds 64 characters; a longer stored text is not a key.
    if (psk.size() > kPreSharedKeyCapacity) psk.clear();
    request.wpaPsk = psk;
    request.preSharedKeyLength = static_cast<std::uint32_t>(psk.size());
    return;
  }
  if (UsesWpaNoneKey(request)) {
    // A text too long for a key is refused by the key rules (no key is sent)
    // rather than emptied into a key derived from nothing.
    const std::string psk = key.Text(ProfileValue::WpaPsk).value_or(std::string());
    if (auto record = security::BuildWpaNoneKeyRecord(psk, driver::SsidText(request.ssid))) {
      request.wpaNoneKey = std::vector<std::uint8_t>(record->begin(), record->end());
    }
    return;
  }
  // A LEAP profile's keys come from the network, not from the profile.
  if (!UsesStaticWep(request) || request.leap.enabled) return;
  const std::uint32_t keyUse = key.Number(ProfileValue::WepKeyUse).value_or(0);
  for (std::size_t slot = 0; slot < kWepKeyCount; ++slot) {
    const auto text = key.Text(WepKeyValue(slot));
    if (!text || text->empty()) continue;
    request.wepKeys[slot] = security::BuildWepKeyRecord(static_cast<int>(slot), *text, keyUse == slot + 1);
  }
}

void ConfigurationActivation::ReadRadioMode(const KeyReader& key, ConnectRequest& request) {
  if (request.networkType != NetworkType::AdHoc) {
    if (auto mode = key.Number(ProfileValue::PsMode)) {
      // 1 and 2 mean power saving, anything else constantly awake.
      const std::uint32_t value = *mode;
      request.psMode = value == 1 || value == 2 ? PowerMode::FastPowerSave : PowerMode::ConstantlyAwake;
    }
    if (card_.driverVersion >= kNdis51) {
      if (auto cam = key.Number(ProfileValue::AcPowerCam)) request.acPowerCam = *cam;
    }
    return;
  }
  if (auto channel = key.Number(ProfileValue::Channel)) {
    request.channelFrequencyKhz = driver::FrequencyOfChannel(*channel).value_or(0);
  }
}

}  // namespace tessaly::profiles
