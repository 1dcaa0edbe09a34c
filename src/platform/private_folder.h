#pragma once
// A folder only the running user can enter or change, and whole files
// written into it. Made for a program running as root beside folders that
// other users may write (run/): nothing here follows a symbolic link, and no
// file is written in place, so nothing planted there can redirect a write.
//
// Contract:
// - Open creates the folder (mode 0700) when it is missing. An existing one
//   is taken only when it is a real folder, not a link, owned by the running
//   user; it is then set to 0700. Anything else is refused with a reason,
//   and nothing is changed.
// - Every later call works through the folder opened then (a descriptor),
//   so renaming or replacing the folder's path afterwards redirects nothing.
// - WriteFile writes the bytes to a fresh temporary name in the folder,
//   created with O_CREAT|O_EXCL|O_NOFOLLOW (it never opens an existing file
//   or a link), gives it `mode`, and renames it over `name`: a reader sees
//   the old file or the new one, never a part, and a link planted at `name`
//   is replaced while its target stays untouched.
// - Names are plain file names: not empty, no '/', not "." or "..".
#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/unique_fd.h"

namespace tessaly::platform {

class PrivateFolder {
 public:
  static std::optional<PrivateFolder> Open(const std::filesystem::path& folder, std::string& error);

  bool WriteFile(std::string_view name, std::string_view bytes, mode_t mode, std::string& error) const;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path PathOf(std::string_view name) const { return path_ / std::string(name); }

 private:
  PrivateFolder(std::filesystem::path path, UniqueFd fd) : path_(std::move(path)), fd_(std::move(fd)) {}

  std::filesystem::path path_;
  UniqueFd fd_;
};

}  // namespace tessaly::platform
