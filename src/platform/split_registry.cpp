/*
 * Sends each registry call to one of two stores, picked by the root it names. The per-key methods
 * ask For for the store and pass their arguments on unchanged, so the rules of a call are those of
 * the store behind it. When For yields no store, the call reports its ordinary failure: false,
 * nullopt or kFailed. The factory opens the machine store up front, while the user store is opened
 * by the first call that needs it and then kept.
 */
#include "platform/split_registry.h"

#include <utility>

namespace tessaly::platform {
namespace {

class SplitRegistry final : public Registry {
 public:
  SplitRegistry(std::unique_ptr<Registry> machine, std::filesystem::path userFile)
      : machine_(std::move(machine)), userFile_(std::move(userFile)) {}

  bool CreateKey(RegRoot root, std::string_view path) override {
    Registry* store = For(root);
    return store && store->CreateKey(root, path);
  }
  // False also covers a user store that could not be opened, so it does not prove that the key is
  // absent.
  bool KeyExists(RegRoot root, std::string_view path) override {
    Registry* store = For(root);
    return store && store->KeyExists(root, path);
  }
  bool DeleteKeyTree(RegRoot root, std::string_view path) override {
    Registry* store = For(root);
    return store && store->DeleteKeyTree(root, path);
  }
  std::optional<std::vector<std::string>> Subkeys(RegRoot root, std::string_view path) override {
    Registry* store = For(root);
    return store ? store->Subkeys(root, path) : std::nullopt;
  }
  std::optional<std::vector<RegValue>> Values(RegRoot root, std::string_view path) override {
    Registry* store = For(root);
    return store ? store->Values(root, path) : std::nullopt;
  }
  std::optional<RegValue> GetValue(RegRoot root, std::string_view path, std::string_view name) override {
    Registry* store = For(root);
    return store ? store->GetValue(root, path, name) : std::nullopt;
  }
  bool SetValue(RegRoot root, std::string_view path, const RegValue& value) override {
    Registry* store = For(root);
    return store && store->SetValue(root, path, value);
  }
  bool DeleteValue(RegRoot root, std::string_view path, std::string_view name) override {
    Registry* store = For(root);
    return store && store->DeleteValue(root, path, name);
  }
  bool WriteValues(RegRoot root, std::string_view path, std::span<const RegValue> values) override {
    Registry* store = For(root);
    return store && store->WriteValues(root, path, values);
  }
  bool CopyValues(RegRoot sourceRoot, std::string_view source, RegRoot destRoot, std::string_view dest) override {
    Registry* from = For(sourceRoot);
    Registry* to = For(destRoot);
    if (!from || !to) return false;
    // One store holds both keys, so its own CopyValues does the work; the read and write below are
    // only for two different stores.
    if (from == to) return from->CopyValues(sourceRoot, source, destRoot, dest);
    const auto values = from->Values(sourceRoot, source);
    // The destination key must exist already: a copy between the stores fails rather than create
    // it, and nothing has been written by then.
    if (!values || !to->KeyExists(destRoot, dest)) return false;
    return to->WriteValues(destRoot, dest, *values);
  }
  KeyWriteResult WriteKey(RegRoot root, std::string_view path, std::span<const RegValue> values,
                          KeyCreation creation) override {
    Registry* store = For(root);
    return store ? store->WriteKey(root, path, values, creation) : KeyWriteResult::kFailed;
  }
  KeyWriteResult ReplaceValuesIfUnchanged(RegRoot root, std::string_view path, std::span<const RegValue> expected,
                                          std::span<const RegValue> values) override {
    Registry* store = For(root);
    return store ? store->ReplaceValuesIfUnchanged(root, path, expected, values) : KeyWriteResult::kFailed;
  }

  void BeginReadBatch() override {
    machine_->BeginReadBatch();
    if (user_) user_->BeginReadBatch();
  }
  void EndReadBatch() override {
    machine_->EndReadBatch();
    if (user_) user_->EndReadBatch();
  }

 private:
  // Every root other than LocalMachine goes to the user store. The pointer stays owned by this
  // object, and null means that the user store did not open.
  Registry* For(RegRoot root) {
    if (root == RegRoot::LocalMachine) return machine_.get();
    if (!user_ && !userFailed_) {
      user_ = OpenRegistry(userFile_);
      // A failed open is remembered, so later calls fail at once instead of trying the file again
      // for the life of this object.
      userFailed_ = !user_;
    }
    return user_.get();
  }

  // Never null: OpenSplitRegistry checks it before construction, and the batch methods use it
  // unchecked.
  std::unique_ptr<Registry> machine_;
  std::filesystem::path userFile_;
  std::unique_ptr<Registry> user_;
  bool userFailed_ = false;
};

}  // namespace

std::unique_ptr<Registry> OpenSplitRegistry(const std::filesystem::path& machineFile, mode_t machineFileMode,
                                            const std::filesystem::path& userFile) {
  std::unique_ptr<Registry> machine = OpenRegistry(machineFile, machineFileMode);
  if (!machine) return nullptr;
  // Only the path of the user file is handed over, so success here says nothing about whether that
  // store can be opened.
  return std::make_unique<SplitRegistry>(std::move(machine), userFile);
}

}  // namespace tessaly::platform
