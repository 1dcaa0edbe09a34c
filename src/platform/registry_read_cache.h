#pragma once
// What one registry connection has read, kept for as long as nothing has
// been committed to the store since. The tray asks the same few values every
// two seconds; answering each again costs a walk down the key path in SQLite.
//
// The owner hands over the store's data version (SQLite's data_version,
// which moves when another connection commits) before each use, and forgets
// everything after a write of its own, which does not move it. Names are kept
// with ASCII letters folded, as the store compares them.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "platform/registry.h"

namespace tessaly::platform {

class RegistryReadCache {
 public:
  // True when the entries may be used: they were read under `version`, or
  // the cache starts over under it. nullopt (the version could not be read)
  // forgets everything and answers false.
  bool Revalidate(std::optional<std::int64_t> version);
  void Forget();
  // Whether the entries belong to a version at all (not after Forget).
  bool HasVersion() const { return version_.has_value(); }

  // nullopt: not known. Otherwise whether the key exists.
  std::optional<bool> KeyExists(RegRoot root, std::string_view path) const;
  void RememberKey(RegRoot root, std::string_view path, bool exists);

  // nullopt: not known. Otherwise the value, or nullopt when it is missing.
  std::optional<std::optional<RegValue>> Value(RegRoot root, std::string_view path, std::string_view name) const;
  void RememberValue(RegRoot root, std::string_view path, std::string_view name, std::optional<RegValue> value);

  std::size_t Size() const { return keys_.size() + values_.size(); }

 private:
  // A process that reads ever new names must not grow without bound; the
  // tray reads a handful.
  static constexpr std::size_t kMaxEntries = 256;

  // The root, the folded path and the folded name in one string, built in
  // a buffer kept between lookups: a poll's lookups allocate nothing.
  const std::string& IdOf(RegRoot root, std::string_view path, std::string_view name) const;
  void MakeRoom();

  std::optional<std::int64_t> version_;
  std::map<std::string, bool, std::less<>> keys_;
  std::map<std::string, std::optional<RegValue>, std::less<>> values_;
  mutable std::string id_;
};

}  // namespace tessaly::platform
