#pragma once
// Per-user data protection: AES-256-GCM under a 32-byte key kept in a 0600
// file, created on first use. A blob carries a format tag, the nonce and the
// authentication tag; one that cannot be revealed counts as absent.
//
// A key file that is there but is not a key is never replaced: the secrets
// protected with the key it once held would be lost for good. Protection is
// then unavailable until the user puts the right key back or removes it.
#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tessaly::platform {

enum class ProtectionKeyStatus {
  kReady,       // a key is there and readable
  kCreated,     // there was none; a fresh one was made just now
  kMissing,     // there is none (and none was made)
  kMalformed,   // the file is not 32 bytes or not a regular file
  kUnreadable,  // it could not be read or written
};

// Whether a key is at hand for protecting and revealing.
inline bool KeyUsable(ProtectionKeyStatus status) {
  return status == ProtectionKeyStatus::kReady || status == ProtectionKeyStatus::kCreated;
}

// Something the owner of the key ought to hear about.
enum class ProtectionNotice {
  // The key file was open to more than its mode allows (others, or the
  // group for a user's key); it was narrowed to that mode.
  kKeyPermissionsTightened,
};

class DataProtection {
 public:
  using NoticeHandler = std::function<void(ProtectionNotice)>;

  // `keyMode`: the key's file mode, 0600 for a user's key; a machine key
  // its group may read is 0640. Nothing beyond 0640 is ever allowed.
  explicit DataProtection(std::filesystem::path keyFile, NoticeHandler notices = {}, mode_t keyMode = 0600);
  // Protection of the current system root's key file.
  static DataProtection ForCurrentUser(NoticeHandler notices = {});
  // Protection of secrets kept in machine state (stored profiles): the
  // user's key in the one-folder layout, the machine key when installed.
  static DataProtection ForMachineState(NoticeHandler notices = {});

  void SetNoticeHandler(NoticeHandler notices) { notices_ = std::move(notices); }
  const std::filesystem::path& KeyFile() const { return keyFile_; }
  // The mode the key file is made with, and narrowed to when found wider.
  mode_t KeyMode() const { return keyMode_; }
  // The key as it stands, without making one.
  ProtectionKeyStatus CheckKey() const;
  // Makes the key when there is none (kCreated); otherwise as CheckKey.
  ProtectionKeyStatus PrepareKey() const;

  // nullopt when no key is at hand (see PrepareKey for why).
  std::optional<std::vector<std::uint8_t>> Protect(std::string_view clearText) const;
  std::optional<std::string> Reveal(const std::vector<std::uint8_t>& blob) const;

  // Whether bytes have the form Protect gives (tag and room for nonce and
  // authentication tag); says nothing about whether they can be revealed.
  static bool IsProtectedForm(std::span<const std::uint8_t> bytes);

 private:
  std::filesystem::path keyFile_;
  NoticeHandler notices_;
  mode_t keyMode_;
};

}  // namespace tessaly::platform
