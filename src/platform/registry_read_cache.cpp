/*
 * Answers repeated registry reads from two maps, one of key existence and one of values, filled
 * under one store version. After Revalidate a caller looks up, and on nullopt reads the store and
 * remembers what it found, missing keys and values included. Const lookups write the shared id_
 * buffer, so two threads must not use one cache at once.
 */
#include "platform/registry_read_cache.h"

#include <utility>

#include "platform/ascii_case.h"

namespace tessaly::platform {

bool RegistryReadCache::Revalidate(std::optional<std::int64_t> version) {
  if (!version) {
    Forget();
    return false;
  }
  if (version_ != version) {
    Forget();
    version_ = version;
  }
  return true;
}

void RegistryReadCache::Forget() {
  version_.reset();
  keys_.clear();
  values_.clear();
}

std::optional<bool> RegistryReadCache::KeyExists(RegRoot root, std::string_view path) const {
  const auto found = keys_.find(IdOf(root, path, {}));
  if (found == keys_.end()) return std::nullopt;
  return found->second;
}

void RegistryReadCache::RememberKey(RegRoot root, std::string_view path, bool exists) {
  MakeRoom();
  keys_.insert_or_assign(IdOf(root, path, {}), exists);
}

std::optional<std::optional<RegValue>> RegistryReadCache::Value(RegRoot root, std::string_view path,
                                                                std::string_view name) const {
  const auto found = values_.find(IdOf(root, path, name));
  if (found == values_.end()) return std::nullopt;
  return found->second;
}

void RegistryReadCache::RememberValue(RegRoot root, std::string_view path, std::string_view name,
                                      std::optional<RegValue> value) {
  MakeRoom();
  values_.insert_or_assign(IdOf(root, path, name), std::move(value));
}

const std::string& RegistryReadCache::IdOf(RegRoot root, std::string_view path, std::string_view name) const {
  // The path's length goes first, so no path and name can pass for another.
  id_.clear();
  id_.push_back(root == RegRoot::LocalMachine ? 'M' : 'U');
  // Path ab with name c gives 2:abc after the root letter, path a with name bc gives 1:abc
  // (letters folded).
  id_ += std::to_string(path.size());
  id_.push_back(':');
  for (char c : path) id_.push_back(FoldAsciiCase(c));
  for (char c : name) id_.push_back(FoldAsciiCase(c));
  return id_;
}

void RegistryReadCache::MakeRoom() {
  // Both maps count together: at 256 entries the next Remember call empties both, while version_
  // stays, so the cache remains usable.
  if (Size() < kMaxEntries) return;
  // Starting over is cheap: the next reads fill it again.
  keys_.clear();
  values_.clear();
}

}  // namespace tessaly::platform
