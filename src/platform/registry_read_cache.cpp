#include "platform/registry_read_cache.h"

#include <utility>

#include "platform/ascii_case.h"

namespace tessaly::platform {

namespace {

std::string Folded(std::string_view name) {
  std::string folded(name);
  for (char& c : folded) c = FoldAsciiCase(c);
  return folded;
}

}  // namespace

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
  const auto found = keys_.find(KeyId{root, Folded(path)});
  if (found == keys_.end()) return std::nullopt;
  return found->second;
}

void RegistryReadCache::RememberKey(RegRoot root, std::string_view path, bool exists) {
  MakeRoom();
  keys_.insert_or_assign(KeyId{root, Folded(path)}, exists);
}

std::optional<std::optional<RegValue>> RegistryReadCache::Value(RegRoot root, std::string_view path,
                                                                std::string_view name) const {
  const auto found = values_.find(ValueId{root, Folded(path), Folded(name)});
  if (found == values_.end()) return std::nullopt;
  return found->second;
}

void RegistryReadCache::RememberValue(RegRoot root, std::string_view path, std::string_view name,
                                      std::optional<RegValue> value) {
  MakeRoom();
  values_.insert_or_assign(ValueId{root, Folded(path), Folded(name)}, std::move(value));
}

void RegistryReadCache::MakeRoom() {
  if (Size() < kMaxEntries) return;
  // Starting over is cheap: the next reads fill it again.
  keys_.clear();
  values_.clear();
}

}  // namespace tessaly::platform
