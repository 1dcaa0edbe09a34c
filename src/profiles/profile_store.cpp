/*
 * Stores connection profiles as registry values and reads them back, and answers which profiles
 * exist and which is current. Encoding and decoding both walk the ProfileFields table, so each
 * field's own encode and decode set the stored text, while the writer and reader helpers treat
 * secrets apart from plain values. A save prepares the protection key, encodes the whole profile
 * in memory and only then makes a single registry write. The store keeps no copy of registry data,
 * so each call sees the current state.
 */
#include "profiles/profile_store.h"

#include <utility>

namespace tessaly::profiles {

using platform::RegRoot;
using platform::RegType;
using platform::RegValue;

namespace {

constexpr RegRoot kRoot = RegRoot::LocalMachine;
constexpr std::string_view kCurProfile = "CurProfile";

// Folds two states into nullopt: a value that is no secret at all and one that cannot be revealed.
// Code that must tell them apart calls ReadStoredSecret.
std::optional<std::string> Reveal(const RegValue& stored, const platform::DataProtection& protection) {
  StoredSecret secret = ReadStoredSecret(stored, protection);
  if (secret.state != SecretState::kRevealed) return std::nullopt;
  return std::move(secret.text);
}

// Looks at type and form only and does not try to reveal, so a value whose key is gone still
// counts as protected.
bool IsProtectedValue(const RegValue& value) {
  return value.type == RegType::Binary && platform::DataProtection::IsProtectedForm(value.data);
}

// Writes the profile's values in their stored order.
class ValueWriter {
 public:
  explicit ValueWriter(const platform::DataProtection& protection) : protection_(protection) {}

  void Text(std::string_view name, std::string_view text) {
    values_.push_back(RegValue::Text(std::string(name), text));
  }
  // One failure clears the flag for good; later secrets that succeed do not set it again.
  void Secret(std::string_view name, std::string_view text) {
    if (auto blob = protection_.Protect(text)) {
      values_.push_back(RegValue::Binary(std::string(name), std::move(*blob)));
    } else {
      allProtected_ = false;  // skipped: a secret is never written in clear
    }
  }

  // Moves the values out, so the writer is empty afterwards; the flag stays readable.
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

  // A value of another type or over the field's length gives nullopt, which the decoder treats
  // like an absent one.
  std::optional<std::string> Text(const ProfileField& field) const {
    const RegValue* value = Find(field.name);
    if (!value || value->type != RegType::Sz) return std::nullopt;
    return Bounded(value->AsText(), field.maxTextBytes);
  }
  std::optional<std::string> Secret(const ProfileField& field) const {
    const RegValue* value = Find(field.name);
    if (!value) return std::nullopt;
    auto text = Reveal(*value, protection_);
    return text ? Bounded(std::move(*text), field.maxTextBytes) : std::nullopt;
  }

 private:
  // The first value of a matching name wins, and its type is not considered here: a wrong type is
  // not skipped in favour of a later match.
  const RegValue* Find(std::string_view name) const {
    for (const RegValue& value : values_) {
      if (SameRegistryName(value.name, name)) return &value;
    }
    return nullptr;
  }
  // Text that is too long is dropped whole, never cut. The limit itself is allowed: with maxBytes
  // 32, 32 bytes pass and 33 give nullopt.
  static std::optional<std::string> Bounded(std::string text, std::size_t maxBytes) {
    if (text.size() > maxBytes) return std::nullopt;
    return text;
  }

  const std::vector<RegValue>& values_;
  const platform::DataProtection& protection_;
};

}  // namespace

StoredSecret ReadStoredSecret(const RegValue& stored, const platform::DataProtection& protection) {
  if (stored.type == RegType::Sz) return {SecretState::kRevealed, stored.AsText()};  // an older installation's
  // The default result is kAbsent, so binary data without the protected form, or another value
  // type, is not reported as unrevealable.
  if (!IsProtectedValue(stored)) return {};
  auto text = protection.Reveal(stored.data);
  if (!text) return {SecretState::kUnrevealable, {}};
  return {SecretState::kRevealed, std::move(*text)};
}

std::vector<std::string> UnrevealableSecretNames(const std::vector<RegValue>& values,
                                                 const platform::DataProtection& protection) {
  std::vector<std::string> names;
  for (const ProfileField& field : ProfileFields()) {
    if (!field.IsSecret()) continue;
    for (const RegValue& value : values) {
      if (!SameRegistryName(value.name, field.name)) continue;
      // Adds the table's spelling of the name, which may differ in case from the one in the
      // registry.
      if (ReadStoredSecret(value, protection).state == SecretState::kUnrevealable) names.emplace_back(field.name);
      break;  // the reader takes the first value of a name
    }
  }
  return names;
}

bool IsStorableProfileName(std::string_view name) {
  return !name.empty() && name.find('\\') == std::string_view::npos;
}

// Encoding goes on after a secret fails, so the returned list may be incomplete. The flag is the
// only sign of it, and whoever writes the list must check it first.
std::vector<RegValue> EncodeProfileValues(const StationProfile& p, const platform::DataProtection& protection,
                                          bool* allSecretsProtected) {
  ValueWriter w(protection);
  for (const ProfileField& field : ProfileFields()) {
    if (field.IsSecret()) {
      w.Secret(field.name, field.encode(p));
    } else {
      w.Text(field.name, field.encode(p));
    }
  }
  if (allSecretsProtected) *allSecretsProtected = w.AllProtected();
  return w.Take();
}

void DecodeProfileValues(const std::vector<RegValue>& values, const platform::DataProtection& protection,
                         StationProfile& p, SecretReading secrets) {
  const ValueReader r(values, protection);
  // A threshold counts only while its switch reads as on; the switches come
  // before their thresholds in the table.
  p.useRts = 0;
  // These four fields do not keep the caller's initial values: with nothing stored for them they
  // end as off and at the maximum.
  p.rtsThreshold = kRtsThresholdMax;
  p.useFrag = 0;
  p.fragThreshold = kFragThresholdMax;
  for (const ProfileField& field : ProfileFields()) {
    // Skipped before the read, so no secret is revealed on this path.
    if (field.IsSecret() && secrets == SecretReading::kLeaveOut) continue;
    const auto text = field.IsSecret() ? r.Secret(field) : r.Text(field);
    if (text) field.decode(field, p, *text);
  }
  LimitThumbprintLengths(p);
}

// Both references are kept, so the registry and the protection must outlive the store.
ProfileStore::ProfileStore(platform::Registry& registry, const platform::DataProtection& protection,
                           std::string adapterKeyPath)
    : registry_(registry), protection_(protection), adapterKeyPath_(std::move(adapterKeyPath)) {}

std::string ProfileStore::StationKeyPath() const {
  return adapterKeyPath_ + "\\Profile\\Station";
}

std::string ProfileStore::DefaultKeyPath() const {
  return adapterKeyPath_ + "\\Default";
}

// Load, save and delete all get their path here, which keeps them inside one subkey. A name such
// as "a\b" gives nullopt, since it would address key b below a.
std::optional<std::string> ProfileStore::ProfileKeyPath(std::string_view name) const {
  if (!IsStorableProfileName(name)) return std::nullopt;
  return StationKeyPath() + "\\" + std::string(name);
}

std::vector<std::string> ProfileStore::ListProfiles() const {
  return registry_.Subkeys(kRoot, StationKeyPath()).value_or(std::vector<std::string>{});
}

// The key is read before the name is judged, so an unreadable key gives Unavailable even for a
// name that could not be stored.
ProfilePresence ProfileStore::ProfileExists(std::string_view name) const {
  auto names = registry_.Subkeys(kRoot, StationKeyPath());
  if (!names) return ProfilePresence::Unavailable;
  if (!IsStorableProfileName(name)) return ProfilePresence::Absent;
  for (const std::string& existing : *names) {
    if (SameRegistryName(existing, name)) return ProfilePresence::Exists;
  }
  return ProfilePresence::Absent;
}

std::optional<std::vector<RegValue>> ProfileStore::ReadProfileValues(std::string_view name) const {
  auto path = ProfileKeyPath(name);
  if (!path) return std::nullopt;
  // One read gives a consistent picture of the whole profile.
  return registry_.Values(kRoot, *path);
}

bool ProfileStore::LoadProfile(std::string_view name, StationProfile& profile, LoadedProfile* loaded) const {
  auto values = ReadProfileValues(name);
  if (!values) return false;
  DecodeProfileValues(*values, protection_, profile);
  if (loaded) {
    loaded->unrevealableSecrets = UnrevealableSecretNames(*values, protection_);
    // Moved last, because decoding and the search for unrevealable secrets both read these values.
    // They can later be passed to SaveProfile as unchangedFrom.
    loaded->values = std::move(*values);
  }
  return true;
}

bool ProfileStore::LoadProfileWithoutSecrets(std::string_view name, StationProfile& profile) const {
  const auto values = ReadProfileValues(name);
  if (!values) return false;
  DecodeProfileValues(*values, protection_, profile, SecretReading::kLeaveOut);
  return true;
}

SaveOutcome ProfileStore::SaveProfile(const StationProfile& profile, SaveMode mode,
                                      const std::vector<RegValue>* unchangedFrom) const {
  // Starts as kNotStorable, so the return for a bad name needs no further assignment.
  SaveOutcome outcome;
  const auto path = ProfileKeyPath(profile.name);
  if (!path) return outcome;
  outcome.keyStatus = protection_.PrepareKey();
  if (!platform::KeyUsable(outcome.keyStatus)) {
    outcome.result = SaveResult::kProtectionUnavailable;
    return outcome;
  }
  // Counted before the write, or the secrets saved now under the new key would be included. Two
  // protected values in an old profile and one in Default give 3.
  if (outcome.keyStatus == platform::ProtectionKeyStatus::kCreated) outcome.orphanedSecrets = CountProtectedValues();

  bool allProtected = true;
  const std::vector<RegValue> values = EncodeProfileValues(profile, protection_, &allProtected);
  // Must come before the write: the list lacks the failed secret, and storing it would lose that
  // secret without notice.
  if (!allProtected) {
    outcome.result = SaveResult::kProtectionUnavailable;
    return outcome;
  }
  const auto creation =
      mode == SaveMode::kCreateNew ? platform::KeyCreation::kCreateNew : platform::KeyCreation::kOpenOrCreate;
  // The comparison applies only to kOverwrite. With kCreateNew unchangedFrom is ignored, and
  // kOverwrite without it replaces whatever the key holds.
  const platform::KeyWriteResult written =
      mode == SaveMode::kOverwrite && unchangedFrom
          ? registry_.ReplaceValuesIfUnchanged(kRoot, *path, *unchangedFrom, values)
          : registry_.WriteKey(kRoot, *path, values, creation);
  switch (written) {
    case platform::KeyWriteResult::kWritten:
      outcome.result = SaveResult::kSaved;
      break;
    case platform::KeyWriteResult::kKeyExists:
      outcome.result = SaveResult::kNameTaken;
      break;
    case platform::KeyWriteResult::kChanged:
      outcome.result = SaveResult::kChangedMeanwhile;
      break;
    case platform::KeyWriteResult::kFailed:
      // The same result as for a bad name, but here keyStatus holds what PrepareKey returned.
      outcome.result = SaveResult::kNotStorable;
      break;
  }
  return outcome;
}

// A profile already gone counts as deleted as long as the Station key exists, so a repeated call
// still returns true. "CurProfile" is left alone, even when it names the removed profile.
bool ProfileStore::DeleteProfile(std::string_view name) const {
  auto path = ProfileKeyPath(name);
  if (!path || !registry_.KeyExists(kRoot, StationKeyPath())) return false;
  if (!registry_.KeyExists(kRoot, *path)) return true;  // nothing to remove
  return registry_.DeleteKeyTree(kRoot, *path);
}

std::string ProfileStore::ReadCurrentProfile() const {
  return registry_.GetText(kRoot, adapterKeyPath_, kCurProfile).value_or(std::string());
}

// Does not check that the profile exists.
bool ProfileStore::WriteCurrentProfile(std::string_view name) const {
  // Empty clears the active profile; a name no profile can have is refused.
  if (name.find('\\') != std::string_view::npos) return false;
  return registry_.SetText(kRoot, adapterKeyPath_, kCurProfile, name);
}

// Protected secrets are copied as stored bytes, without being revealed on the way.
bool ProfileStore::CopyValues(std::string_view sourceKey, std::string_view destKey) const {
  return registry_.CopyValues(kRoot, sourceKey, kRoot, destKey);
}

std::optional<std::vector<std::uint8_t>> ProfileStore::ProtectSecret(std::string_view text) const {
  return protection_.Protect(text);
}

std::optional<std::string> ProfileStore::RevealSecret(const RegValue& stored) const {
  return Reveal(stored, protection_);
}

// Only values named as secrets in the field table count. A key that cannot be read gives 0, the
// same as one without such secrets.
std::size_t ProfileStore::UnrevealableSecrets(std::string_view keyPath) const {
  std::size_t count = 0;
  for (const RegValue& value : registry_.Values(kRoot, keyPath).value_or(std::vector<RegValue>{})) {
    const ProfileField* field = FindProfileField(value.name);
    if (field && field->IsSecret() && ReadStoredSecret(value, protection_).state == SecretState::kUnrevealable) ++count;
  }
  return count;
}

// Counts by form alone, so values not in the field table are included and nothing is revealed.
// Keys that cannot be read add nothing.
std::size_t ProfileStore::CountProtectedValues() const {
  std::vector<std::string> keys = {adapterKeyPath_, DefaultKeyPath()};
  for (const std::string& name : ListProfiles()) {
    if (auto path = ProfileKeyPath(name)) keys.push_back(*path);
  }
  std::size_t count = 0;
  for (const std::string& key : keys) {
    for (const RegValue& value : registry_.Values(kRoot, key).value_or(std::vector<RegValue>{})) {
      if (IsProtectedValue(value)) ++count;
    }
  }
  return count;
}

}  // namespace tessaly::profiles
