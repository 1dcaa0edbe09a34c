#pragma once
// The registry stand-in: hierarchical keys below two roots, kept in SQLite.
// Key names compare without regard to case and keep the case they were
// created with; subkeys enumerate in case-insensitive name order, values in
// creation order. Each value write is atomic; WriteValues and CopyValues
// write many values in one transaction. Several processes share the file.
//
// Paths use backslashes ("System\CurrentControlSet\..."); an empty path is
// the root itself. No exceptions: failures are reported through results.
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tessaly::platform {

enum class RegRoot { LocalMachine, CurrentUser };

enum class RegType : std::uint32_t { Sz = 1, Binary = 3, Dword = 4, MultiSz = 7 };

// How WriteKey treats a key that is already there.
enum class KeyCreation { kOpenOrCreate, kCreateNew };
// kChanged: ReplaceValuesIfUnchanged found the key gone or other values.
enum class KeyWriteResult { kWritten, kKeyExists, kChanged, kFailed };

struct RegValue {
  std::string name;
  RegType type = RegType::Sz;
  std::vector<std::uint8_t> data;  // REG_SZ: the text bytes, no terminator

  static RegValue Text(std::string name, std::string_view text);
  static RegValue Dword(std::string name, std::uint32_t value);
  static RegValue Binary(std::string name, std::vector<std::uint8_t> bytes);
  static RegValue MultiText(std::string name, const std::vector<std::string>& texts);

  std::string AsText() const;                    // REG_SZ bytes as text
  std::optional<std::uint32_t> AsDword() const;  // REG_DWORD only
  std::vector<std::string> AsMultiText() const;  // REG_MULTI_SZ only
};

class Registry {
 public:
  virtual ~Registry() = default;

  virtual bool CreateKey(RegRoot root, std::string_view path) = 0;  // with parents
  virtual bool KeyExists(RegRoot root, std::string_view path) = 0;
  virtual bool DeleteKeyTree(RegRoot root, std::string_view path) = 0;
  // nullopt when the key does not exist or the store cannot be read.
  virtual std::optional<std::vector<std::string>> Subkeys(RegRoot root, std::string_view path) = 0;
  virtual std::optional<std::vector<RegValue>> Values(RegRoot root, std::string_view path) = 0;

  virtual std::optional<RegValue> GetValue(RegRoot root, std::string_view path, std::string_view name) = 0;
  // The key must exist (as with a key opened for writing); the value is
  // created or replaced, keeping its place in the creation order.
  virtual bool SetValue(RegRoot root, std::string_view path, const RegValue& value) = 0;
  virtual bool DeleteValue(RegRoot root, std::string_view path, std::string_view name) = 0;

  // All or nothing, in one transaction.
  virtual bool WriteValues(RegRoot root, std::string_view path, std::span<const RegValue> values) = 0;
  virtual bool CopyValues(RegRoot sourceRoot, std::string_view source, RegRoot destRoot, std::string_view dest) = 0;
  // Creates the key (with parents) and writes the values, all in one
  // transaction. With kCreateNew a key that exists already (any letter case)
  // is left alone and kKeyExists reported, so of two writers racing to make
  // the same key exactly one succeeds.
  virtual KeyWriteResult WriteKey(RegRoot root, std::string_view path, std::span<const RegValue> values,
                                  KeyCreation creation) = 0;
  // Writes the values into the existing key in one transaction, provided the
  // key still holds exactly `expected` (the same names, types and bytes in
  // the same order, as Values gave them); otherwise, or when the key is gone,
  // writes nothing and reports kChanged. So of two writers that read the key
  // and both write back, the second learns that it would undo the first.
  virtual KeyWriteResult ReplaceValuesIfUnchanged(RegRoot root, std::string_view path,
                                                  std::span<const RegValue> expected,
                                                  std::span<const RegValue> values) = 0;

  // Reads made together, as by one tick of a poll. Outside a batch every read
  // asks the store whether another connection has committed since this one
  // last read, and is answered from memory when none has; within one only
  // the first read asks (again after a write of this connection, or once
  // kReadBatchTrust has passed), and not even that while nothing in the
  // database's folder was written since the last batch. The reads that reach
  // the store share one read transaction (begun again after kReadBatchTrust
  // and after a write of this connection). Batches nest. See
  // RegistryReadBatch.
  virtual void BeginReadBatch() {}
  virtual void EndReadBatch() {}

  // Conveniences over GetValue/SetValue.
  std::optional<std::string> GetText(RegRoot root, std::string_view path, std::string_view name);
  std::optional<std::uint32_t> GetDword(RegRoot root, std::string_view path, std::string_view name);
  bool SetText(RegRoot root, std::string_view path, std::string_view name, std::string_view text);
  bool SetDword(RegRoot root, std::string_view path, std::string_view name, std::uint32_t value);
};

// How long a batch trusts its one question to the store: a modal window
// opened within the batch must not keep the answer for good.
inline constexpr std::chrono::milliseconds kReadBatchTrust{100};

// A read batch for as long as a scope lasts.
class RegistryReadBatch {
 public:
  explicit RegistryReadBatch(Registry& registry) : registry_(registry) { registry_.BeginReadBatch(); }
  ~RegistryReadBatch() { registry_.EndReadBatch(); }
  RegistryReadBatch(const RegistryReadBatch&) = delete;
  RegistryReadBatch& operator=(const RegistryReadBatch&) = delete;

 private:
  Registry& registry_;
};

// Opens (creating when needed) the registry database. nullptr when the file
// cannot be opened or is not a registry.
std::unique_ptr<Registry> OpenRegistry(const std::filesystem::path& databaseFile);
// The same, a new file made with `fileMode` (0600 above).
std::unique_ptr<Registry> OpenRegistry(const std::filesystem::path& databaseFile, mode_t fileMode);
// An empty registry that lives in memory only: nothing is read or written
// on disk.
std::unique_ptr<Registry> OpenRegistryInMemory();
// The registry of this machine and user: one file in the one-folder layout;
// installed, the local-machine root in machine state and the current-user
// root in the user's root (see platform/machine_state.h).
std::unique_ptr<Registry> OpenSystemRegistry();

}  // namespace tessaly::platform
