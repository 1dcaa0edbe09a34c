#pragma once
// Named connection profiles and the configuration in force, kept in the
// registry below the adapter key:
//   <adapter key>                          the configuration in force, "CurProfile"
//   <adapter key>\Profile\Station\<name>   one profile, 44 values
//   <adapter key>\Default                  the fallback configuration
// Every value is REG_SZ text except the secrets, which are stored protected
// as REG_BINARY. Nothing stays open between calls; failures are results.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/data_protection.h"
#include "platform/registry.h"
#include "profiles/profile_fields.h"

namespace tessaly::profiles {

enum class ProfilePresence { Exists, Absent, Unavailable };

// Adding a profile must not take over one of the same name (any case) that
// someone else stored meanwhile; the editor's OK overwrites its own.
enum class SaveMode { kOverwrite, kCreateNew };

enum class SaveResult {
  kSaved,
  kNameTaken,              // kCreateNew, and a profile of that name exists
  kChangedMeanwhile,       // the profile is no longer as it was loaded (see SaveProfile)
  kProtectionUnavailable,  // a secret could not be protected; see keyStatus
  kNotStorable,            // the name is not storable, or the registry refused
};

// What a save did. Nothing is written unless the result is kSaved.
struct SaveOutcome {
  SaveResult result = SaveResult::kNotStorable;
  platform::ProtectionKeyStatus keyStatus = platform::ProtectionKeyStatus::kReady;
  // A new protection key was made for this save while this many protected
  // values were stored already: they can no longer be revealed.
  std::size_t orphanedSecrets = 0;

  bool ok() const { return result == SaveResult::kSaved; }
  explicit operator bool() const { return ok(); }
};

// A stored secret: REG_BINARY in protected form is revealed, REG_SZ is clear
// text of an older installation. A value in neither form is damaged and
// counts as absent; only a protected one that fails is kUnrevealable.
enum class SecretState { kRevealed, kAbsent, kUnrevealable };
struct StoredSecret {
  SecretState state = SecretState::kAbsent;
  std::string text;  // kRevealed only
};
StoredSecret ReadStoredSecret(const platform::RegValue& stored, const platform::DataProtection& protection);

// The secrets among stored values that are in protected form but cannot be
// revealed with `protection` (the key is missing, another one, or the value
// is damaged): their value names, in the table's order.
std::vector<std::string> UnrevealableSecretNames(const std::vector<platform::RegValue>& values,
                                                 const platform::DataProtection& protection);

// What a profile was loaded from, for an edit that stores it again.
struct LoadedProfile {
  std::vector<platform::RegValue> values;        // as read, in one go
  std::vector<std::string> unrevealableSecrets;  // UnrevealableSecretNames of them
};

// A profile name addresses exactly one subkey: it is not empty and holds no
// backslash (which would reach a nested key).
bool IsStorableProfileName(std::string_view name);

// The values of a profile in their stored order and form (ProfileFields). Secrets are
// protected with `protection`; a secret that cannot be protected is left out
// rather than written in clear.
std::vector<platform::RegValue> EncodeProfileValues(const StationProfile& profile,
                                                    const platform::DataProtection& protection,
                                                    bool* allSecretsProtected = nullptr);

// Whether a profile is read with its secrets revealed, or without them (a
// list shows none, and revealing one loads the crypto library).
enum class SecretReading { kReveal, kLeaveOut };

// Fills the fields of `profile` from stored values (any order, names without
// regard to case); fields whose value is absent or unreadable keep theirs,
// and so do the secrets with SecretReading::kLeaveOut.
void DecodeProfileValues(const std::vector<platform::RegValue>& values, const platform::DataProtection& protection,
                         StationProfile& profile, SecretReading secrets = SecretReading::kReveal);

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
  // profile key cannot be opened, and then nothing changed. A secret that
  // cannot be revealed keeps the initial value: an editor must not store the
  // profile back while `loaded` names such secrets.
  bool LoadProfile(std::string_view name, StationProfile& profile, LoadedProfile* loaded = nullptr) const;
  // As LoadProfile, the secrets keeping the initial values: enough to list
  // the profile, and no secret is revealed.
  bool LoadProfileWithoutSecrets(std::string_view name, StationProfile& profile) const;
  // The whole profile or nothing: every secret is protected first, then the
  // key is created (or, with kOverwrite, opened) and all 44 values written
  // in one registry transaction. With kOverwrite and `unchangedFrom` (the
  // values the profile was loaded from), it is written only while its key
  // still holds exactly those values, checked in that same transaction:
  // otherwise (another writer changed or removed it meanwhile) nothing is
  // written and the result is kChangedMeanwhile.
  SaveOutcome SaveProfile(const StationProfile& profile, SaveMode mode = SaveMode::kOverwrite,
                          const std::vector<platform::RegValue>* unchangedFrom = nullptr) const;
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
  // Secret values of the key at `keyPath` stored protected that cannot be
  // revealed with the current protection key.
  std::size_t UnrevealableSecrets(std::string_view keyPath) const;
  // Values in protected form kept for this card: the configuration in force,
  // Default and every profile.
  std::size_t CountProtectedValues() const;

 private:
  // The profile's values in one read; none when its key cannot be opened.
  std::optional<std::vector<platform::RegValue>> ReadProfileValues(std::string_view name) const;

  platform::Registry& registry_;
  const platform::DataProtection& protection_;
  std::string adapterKeyPath_;
};

}  // namespace tessaly::profiles
