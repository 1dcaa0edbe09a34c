/*
 * Open obtains the folder's descriptor first and checks owner and mode through it, so the folder
 * that passed is the very one WriteFile later writes into.
 */
#include "platform/private_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/nofollow_folder.h"

namespace tessaly::platform {
namespace {

constexpr mode_t kFolderMode = S_IRWXU;

std::string Reason(const std::string& what, int error) {
  return what + ": " + std::strerror(error);
}

}  // namespace

std::optional<PrivateFolder> PrivateFolder::Open(const std::filesystem::path& folder, std::string& error) {
  const std::string text = folder.string();
  bool made = false;
  UniqueFd fd = OpenFolderNoFollow(folder, kFolderMode, made, error);
  if (!fd.valid()) return std::nullopt;
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0) {
    error = Reason("cannot read " + text, errno);
    return std::nullopt;
  }
  // Checked before the fchmod below: root could change another user's folder, so a foreign one
  // must be turned away while still untouched.
  if (info.st_uid != ::geteuid()) {
    error = text + " belongs to uid " + std::to_string(info.st_uid) + ", not to us; remove it";
    return std::nullopt;
  }
  // The mask takes in the setuid, setgid and sticky bits, so 02700 becomes 0700, as does a new
  // folder the umask cut to 0500.
  if ((info.st_mode & 07777) != kFolderMode && ::fchmod(fd.get(), kFolderMode) != 0) {
    error = Reason("cannot restrict " + text, errno);
    return std::nullopt;
  }
  return PrivateFolder(folder, std::move(fd));
}

bool PrivateFolder::WriteFile(std::string_view name, std::string_view bytes, mode_t mode, std::string& error) const {
  // A temporary left by an earlier run is ours (the folder is): it is cleared first.
  return WriteWholeFileAt(fd_.get(), path_, name, std::string(name) + ".new", bytes, mode, error);
}

}  // namespace tessaly::platform
