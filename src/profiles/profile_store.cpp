#include "profiles/profile_store.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "security/key_rules.h"

namespace tessaly::profiles {

using platform::RegRoot;
using platform::RegType;
using platform::RegValue;

namespace {

constexpr RegRoot kRoot = RegRoot::LocalMachine;
constexpr std::string_view kCurProfile = "CurProfile";
constexpr const char* kWepKeyNames[4] = {"WEPKey1", "WEPKey2", "WEPKey3", "WEPKey4"};
constexpr const char* kWepTypeNames[4] = {"WEPKey1Type", "WEPKey2Type", "WEPKey3Type", "WEPKey4Type"};

char FoldAscii(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// The registry compares key and value names this way too.
bool SameName(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return FoldAscii(x) == FoldAscii(y); });
}

// Leading decimal digits, saturating; nullopt when the text does not start
// with a digit, so a text that is no number leaves its field alone.
std::optional<std::uint32_t> ParseNumber(std::string_view text) {
  if (text.empty() || text.front() < '0' || text.front() > '9') return std::nullopt;
  std::uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') break;
    value = std::min<std::uint64_t>(value * 10 + static_cast<std::uint64_t>(c - '0'),
                                    std::numeric_limits<std::uint32_t>::max());
  }
  return static_cast<std::uint32_t>(value);
}

std::string LowerHex(const std::vector<std::uint8_t>& bytes, std::size_t count) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  text.reserve(count * 2);
  for (std::size_t i = 0; i < count && i < bytes.size(); ++i) {
    text.push_back(kDigits[bytes[i] >> 4]);
    text.push_back(kDigits[bytes[i] & 0x0F]);
  }
  return text;
}

std::optional<std::string> Reveal(const RegValue& stored, const platform::DataProtection& protection) {
  switch (stored.type) {
    case RegType::Binary:
      return protection.Reveal(stored.data);
    case RegType::Sz:
      return stored.AsText();  // clear text of an older installation
    default:
      return std::nullopt;
  }
}

// Writes the profile's values in their stored order.
class ValueWriter {
 public:
  explicit ValueWriter(const platform::DataProtection& protection) : protection_(protection) {}

  void Number(const char* name, std::uint32_t value) { values_.push_back(RegValue::Text(name, std::to_string(value))); }
  void Text(const char* name, std::string_view text) { values_.push_back(RegValue::Text(name, text)); }
  void Secret(const char* name, std::string_view text) {
    if (auto blob = protection_.Protect(text)) {
      values_.push_back(RegValue::Binary(name, std::move(*blob)));
    } else {
      allProtected_ = false;  // skipped: a secret is never written in clear
    }
  }

  std::vector<RegValue> Take() { return std::move(values_); }
  bool AllProtected() const { return allProtected_; }

 private:
  const platform::DataProtection& protection_;
  std::vector<RegValue> values_;
  bool allProtected_ = true;
};

// Reads stored values by name; each read fails on its own.
class ValueReader {
 public:
  ValueReader(const std::vector<RegValue>& values, const platform::DataProtection& protection)
      : values_(values), protection_(protection) {}

  std::optional<std::string> Text(std::string_view name) const {
    const RegValue* value = Find(name);
    if (!value || value->type != RegType::Sz) return std::nullopt;
    return Bounded(value->AsText());
  }
  std::optional<std::uint32_t> Number(std::string_view name) const {
    auto text = Text(name);
    return text ? ParseNumber(*text) : std::nullopt;
  }
  std::optional<std::string> Secret(std::string_view name) const {
    const RegValue* value = Find(name);
    if (!value) return std::nullopt;
    auto text = Reveal(*value, protection_);
    return text ? Bounded(std::move(*text)) : std::nullopt;
  }

  void Text(std::string_view name, std::string& field) const {
    if (auto text = Text(name)) field = std::move(*text);
  }
  void Number(std::string_view name, std::uint32_t& field) const {
    if (auto number = Number(name)) field = *number;
  }
  void Secret(std::string_view name, std::string& field) const {
    if (auto text = Secret(name)) field = std::move(*text);
  }

 private:
  const RegValue* Find(std::string_view name) const {
    for (const RegValue& value : values_) {
      if (SameName(value.name, name)) return &value;
    }
    return nullptr;
  }
  static std::optional<std::string> Bounded(std::string text) {
    if (text.size() > kMaxProfileTextBytes) return std::nullopt;
    return text;
  }

  const std::vector<RegValue>& values_;
  const platform::DataProtection& protection_;
};

void ReadThumbprint(const ValueReader& reader, const char* lengthName, const char* dataName, std::uint32_t& length,
                    std::vector<std::uint8_t>& data) {
  reader.Number(lengthName, length);
  auto text = reader.Text(dataName);
  if (!text) return;
  const std::size_t count = std::min<std::size_t>({length, text->size() / 2, kMaxThumbprintBytes});
  data = security::DecodeHexBytes(*text, count);
}

}  // namespace

bool IsStorableProfileName(std::string_view name) {
  return !name.empty() && name.find('\\') == std::string_view::npos;
}

std::vector<RegValue> EncodeProfileValues(const StationProfile& p, const platform::DataProtection& protection,
                                          bool* allSecretsProtected) {
  ValueWriter w(protection);
  w.Text("SSID", p.ssid);
  w.Number("Channel", p.channel);
  w.Number("NetworkType", p.networkType);
  w.Number("PreambleType", p.preambleType);
  w.Number("ACPowerCam", p.acPowerCam);
  w.Number("PSMode", p.psMode);
  w.Number("TXPower", p.txPower);
  w.Number("UseRts", p.useRts);
  w.Number("RtsThresh", p.useRts ? p.rtsThreshold : kRtsThresholdMax);
  w.Number("UseFrag", p.useFrag);
  w.Number("FragThresh", p.useFrag ? p.fragThreshold : 0);
  w.Number("AuthenType", p.authenType);
  w.Number("Encryption", p.encryption);
  w.Number("LeapEnabled", p.leapEnabled);
  w.Text("LeapUserName", p.leapUserName);
  w.Secret("LeapPassword", p.leapPassword);
  w.Secret("WPAPSK", p.wpaPsk);
  w.Number("WEPKeyUse", p.wepKeyUse);
  for (std::size_t i = 0; i < 4; ++i) w.Number(kWepTypeNames[i], p.wepKeyType[i]);
  for (std::size_t i = 0; i < 4; ++i) {
    // Whatever the entry form, the stored key is hex digits.
    const bool ascii = p.wepKeyType[i] == static_cast<std::uint32_t>(security::kWepFormAscii);
    w.Secret(kWepKeyNames[i], ascii ? security::AsciiKeyToStoredHex(p.wepKey[i]) : p.wepKey[i]);
  }
  w.Number("Use8021X", p.use8021x);
  w.Number("AuthenProtocol", p.authenProtocol);
  w.Number("TunnelProtocol", p.tunnelProtocol);
  w.Text("ID", p.identity);
  w.Secret("Password", p.password);
  w.Text("TunnelID", p.tunnelIdentity);
  w.Secret("TunnelPassword", p.tunnelPassword);
  w.Number("SessionResumption", p.sessionResumption);
  w.Number("PasswordMode", p.passwordMode);
  w.Number("UseClientCert", p.useClientCert);
  w.Number("UseServerCert", p.useServerCert);
  w.Number("ClientCertLen", p.clientCertLen);
  w.Text("ClientCertData", LowerHex(p.clientCertData, std::min<std::size_t>(p.clientCertLen, kMaxThumbprintBytes)));
  w.Number("ServerCertLen", p.serverCertLen);
  w.Text("ServerCertData", LowerHex(p.serverCertData, std::min<std::size_t>(p.serverCertLen, kMaxThumbprintBytes)));
  w.Text("ServerName", p.serverName);
  w.Number("NameRule", p.nameRule);
  w.Number("IntermediateCert", p.intermediateCert);
  if (allSecretsProtected) *allSecretsProtected = w.AllProtected();
  return w.Take();
}

void DecodeProfileValues(const std::vector<RegValue>& values, const platform::DataProtection& protection,
                         StationProfile& p) {
  const ValueReader r(values, protection);
  r.Text("SSID", p.ssid);
  r.Number("Channel", p.channel);
  r.Number("NetworkType", p.networkType);
  r.Number("PreambleType", p.preambleType);
  r.Number("ACPowerCam", p.acPowerCam);
  r.Number("PSMode", p.psMode);
  r.Number("TXPower", p.txPower);

  // A threshold counts only while its switch reads as on.
  p.useRts = 0;
  p.rtsThreshold = kRtsThresholdMax;
  p.useFrag = 0;
  p.fragThreshold = kFragThresholdMax;
  r.Number("UseRts", p.useRts);
  if (p.useRts != 0) {
    if (auto rts = r.Number("RtsThresh")) p.rtsThreshold = std::min(*rts, kRtsThresholdMax);
  }
  r.Number("UseFrag", p.useFrag);
  if (p.useFrag != 0) {
    if (auto frag = r.Number("FragThresh")) p.fragThreshold = std::clamp(*frag, kFragThresholdMin, kFragThresholdMax);
  }

  r.Number("AuthenType", p.authenType);
  r.Number("Encryption", p.encryption);
  r.Number("LeapEnabled", p.leapEnabled);
  r.Text("LeapUserName", p.leapUserName);
  r.Secret("LeapPassword", p.leapPassword);
  r.Secret("WPAPSK", p.wpaPsk);
  r.Number("WEPKeyUse", p.wepKeyUse);
  for (std::size_t i = 0; i < 4; ++i) r.Number(kWepTypeNames[i], p.wepKeyType[i]);
  for (std::size_t i = 0; i < 4; ++i) {
    auto stored = r.Secret(kWepKeyNames[i]);
    if (!stored) continue;
    if (p.wepKeyType[i] == static_cast<std::uint32_t>(security::kWepFormAscii)) {
      // Only 10 or 26 stored digits have characters; anything else is empty.
      p.wepKey[i] = security::StoredHexToAsciiKey(*stored).value_or(std::string());
    } else {
      p.wepKey[i] = std::move(*stored);
    }
  }
  r.Number("Use8021X", p.use8021x);
  r.Number("AuthenProtocol", p.authenProtocol);
  r.Number("TunnelProtocol", p.tunnelProtocol);
  r.Text("ID", p.identity);
  r.Secret("Password", p.password);
  r.Text("TunnelID", p.tunnelIdentity);
  r.Secret("TunnelPassword", p.tunnelPassword);
  r.Number("SessionResumption", p.sessionResumption);
  r.Number("PasswordMode", p.passwordMode);
  r.Number("UseClientCert", p.useClientCert);
  r.Number("UseServerCert", p.useServerCert);
  ReadThumbprint(r, "ClientCertLen", "ClientCertData", p.clientCertLen, p.clientCertData);
  ReadThumbprint(r, "ServerCertLen", "ServerCertData", p.serverCertLen, p.serverCertData);
  r.Text("ServerName", p.serverName);
  r.Number("NameRule", p.nameRule);
  r.Number("IntermediateCert", p.intermediateCert);
}

ProfileStore::ProfileStore(platform::Registry& registry, const platform::DataProtection& protection,
                           std::string adapterKeyPath)
    : registry_(registry), protection_(protection), adapterKeyPath_(std::move(adapterKeyPath)) {}

std::string ProfileStore::StationKeyPath() const {
  return adapterKeyPath_ + "\\Profile\\Station";
}

std::string ProfileStore::DefaultKeyPath() const {
  return adapterKeyPath_ + "\\Default";
}

std::optional<std::string> ProfileStore::ProfileKeyPath(std::string_view name) const {
  if (!IsStorableProfileName(name)) return std::nullopt;
  return StationKeyPath() + "\\" + std::string(name);
}

std::vector<std::string> ProfileStore::ListProfiles() const {
  return registry_.Subkeys(kRoot, StationKeyPath()).value_or(std::vector<std::string>{});
}

ProfilePresence ProfileStore::ProfileExists(std::string_view name) const {
  auto names = registry_.Subkeys(kRoot, StationKeyPath());
  if (!names) return ProfilePresence::Unavailable;
  if (!IsStorableProfileName(name)) return ProfilePresence::Absent;
  for (const std::string& existing : *names) {
    if (SameName(existing, name)) return ProfilePresence::Exists;
  }
  return ProfilePresence::Absent;
}

bool ProfileStore::LoadProfile(std::string_view name, StationProfile& profile) const {
  auto path = ProfileKeyPath(name);
  if (!path) return false;
  // One read gives a consistent picture of the whole profile.
  auto values = registry_.Values(kRoot, *path);
  if (!values) return false;
  DecodeProfileValues(*values, protection_, profile);
  return true;
}

bool ProfileStore::SaveProfile(const StationProfile& profile) const {
  auto path = ProfileKeyPath(profile.name);
  if (!path || !registry_.CreateKey(kRoot, *path)) return false;
  bool allProtected = true;
  const std::vector<RegValue> values = EncodeProfileValues(profile, protection_, &allProtected);
  if (registry_.WriteValues(kRoot, *path, values)) return allProtected;
  // The store refused the batch: write what it still takes, one by one.
  bool allWritten = true;
  for (const RegValue& value : values) allWritten = registry_.SetValue(kRoot, *path, value) && allWritten;
  return allWritten && allProtected;
}

bool ProfileStore::DeleteProfile(std::string_view name) const {
  auto path = ProfileKeyPath(name);
  if (!path || !registry_.KeyExists(kRoot, StationKeyPath())) return false;
  if (!registry_.KeyExists(kRoot, *path)) return true;  // nothing to remove
  return registry_.DeleteKeyTree(kRoot, *path);
}

std::string ProfileStore::ReadCurrentProfile() const {
  return registry_.GetText(kRoot, adapterKeyPath_, kCurProfile).value_or(std::string());
}

bool ProfileStore::WriteCurrentProfile(std::string_view name) const {
  // Empty clears the active profile; a name no profile can have is refused.
  if (name.find('\\') != std::string_view::npos) return false;
  return registry_.SetText(kRoot, adapterKeyPath_, kCurProfile, name);
}

bool ProfileStore::CopyValues(std::string_view sourceKey, std::string_view destKey) const {
  return registry_.CopyValues(kRoot, sourceKey, kRoot, destKey);
}

std::optional<std::vector<std::uint8_t>> ProfileStore::ProtectSecret(std::string_view text) const {
  return protection_.Protect(text);
}

std::optional<std::string> ProfileStore::RevealSecret(const RegValue& stored) const {
  return Reveal(stored, protection_);
}

}  // namespace tessaly::profiles
