#pragma once
// A folder that others may write too (machine state shared with a group),
// worked on without ever following a link: the folder itself is opened with
// O_NOFOLLOW and every later call goes through that descriptor, so a link
// planted in place of the folder or of a file in it redirects nothing.
// - Open makes the folder with exactly `createMode` when it is missing; an
//   existing one is taken as it is, provided it is a real folder.
// - WriteFile writes a whole file under a temporary name made with
//   O_CREAT|O_EXCL|O_NOFOLLOW and renames it over `name`: readers see the
//   old file or the new, a link at `name` is replaced, its target untouched.
// - RemoveFile unlinks the name itself, never what a link names.
// - Names are plain file names: not empty, no '/', not "." or "..".
#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/unique_fd.h"

namespace tessaly::platform {

bool IsPlainFileName(std::string_view name);

// Writes `bytes` to `tempName` in the folder open as `folderFd` (created
// exclusively, no link followed, given exactly `mode`) and renames it over
// `name`. `folderPath` only names files in `error`.
bool WriteWholeFileAt(int folderFd, const std::filesystem::path& folderPath, std::string_view name,
                      std::string_view tempName, std::string_view bytes, mode_t mode, std::string& error);

// Opens `folder` without following a link at its place, making it with
// `createMode` when missing (`made` then says so; the mode is not yet past
// the umask). An invalid descriptor and `error` when it cannot be had.
UniqueFd OpenFolderNoFollow(const std::filesystem::path& folder, mode_t createMode, bool& made, std::string& error);

class NoFollowFolder {
 public:
  static std::optional<NoFollowFolder> Open(const std::filesystem::path& folder, mode_t createMode, std::string& error);

  bool WriteFile(std::string_view name, std::string_view bytes, mode_t mode, std::string& error) const;
  bool RemoveFile(std::string_view name) const;

  const std::filesystem::path& path() const { return path_; }

 private:
  NoFollowFolder(std::filesystem::path path, UniqueFd fd) : path_(std::move(path)), fd_(std::move(fd)) {}

  std::filesystem::path path_;
  UniqueFd fd_;
};

}  // namespace tessaly::platform
