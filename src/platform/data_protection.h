#pragma once
// Per-user data protection: AES-256-GCM under a 32-byte key kept in a 0600
// file, created on first use. A blob carries a format tag, the nonce and the
// authentication tag; one that cannot be revealed counts as absent.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tessaly::platform {

class DataProtection {
 public:
  explicit DataProtection(std::filesystem::path keyFile);
  // Protection of the current system root's key file.
  static DataProtection ForCurrentUser();

  std::optional<std::vector<std::uint8_t>> Protect(std::string_view clearText) const;
  std::optional<std::string> Reveal(const std::vector<std::uint8_t>& blob) const;

 private:
  std::filesystem::path keyFile_;
};

}  // namespace tessaly::platform
