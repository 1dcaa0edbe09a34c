#include "platform/nofollow_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace tessaly::platform {
namespace {

std::string Reason(const std::string& what, int error) {
  return what + ": " + std::strerror(error);
}

}  // namespace

bool IsPlainFileName(std::string_view name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
         name.find('\0') == std::string_view::npos;
}

bool WriteWholeFileAt(int folderFd, const std::filesystem::path& folderPath, std::string_view name,
                      std::string_view tempName, std::string_view bytes, mode_t mode, std::string& error) {
  if (!IsPlainFileName(name) || !IsPlainFileName(tempName)) {
    error = "'" + std::string(name) + "' is not a plain file name";
    return false;
  }
  const std::string final(name);
  const std::string temp(tempName);
  // A leftover of an earlier run goes first; unlinkat removes a link itself, never its target.
  ::unlinkat(folderFd, temp.c_str(), 0);
  UniqueFd file(::openat(folderFd, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode & 0777));
  if (!file.valid()) {
    error = Reason("cannot create " + (folderPath / temp).string(), errno);
    return false;
  }
  // fchmod, so the process's umask cannot loosen or tighten the mode asked for.
  int failure = 0;
  errno = 0;
  if (::fchmod(file.get(), mode & 0777) != 0 || !WriteAll(file.get(), bytes)) failure = errno != 0 ? errno : EIO;
  if (!file.Close() && failure == 0) failure = errno;
  if (failure == 0 && ::renameat(folderFd, temp.c_str(), folderFd, final.c_str()) == 0) return true;
  if (failure == 0) failure = errno;
  error = Reason("cannot write " + (folderPath / final).string(), failure);
  ::unlinkat(folderFd, temp.c_str(), 0);
  return false;
}

UniqueFd OpenFolderNoFollow(const std::filesystem::path& folder, mode_t createMode, bool& made, std::string& error) {
  const std::string text = folder.string();
  // mkdir never follows a link at the last component: a planted one makes it fail with EEXIST.
  made = ::mkdir(text.c_str(), createMode & 07777) == 0;
  if (!made && errno != EEXIST) {
    error = Reason("cannot create " + text, errno);
    return UniqueFd();
  }
  UniqueFd fd(::open(text.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!fd.valid()) {
    const bool link = errno == ELOOP || errno == ENOTDIR;
    error = link ? text + " is a link or not a folder; remove it" : Reason("cannot open " + text, errno);
  }
  return fd;
}

std::optional<NoFollowFolder> NoFollowFolder::Open(const std::filesystem::path& folder, mode_t createMode,
                                                   std::string& error) {
  bool made = false;
  UniqueFd fd = OpenFolderNoFollow(folder, createMode, made, error);
  if (!fd.valid()) return std::nullopt;
  if (made) ::fchmod(fd.get(), createMode & 07777);  // past the umask
  return NoFollowFolder(folder, std::move(fd));
}

bool NoFollowFolder::WriteFile(std::string_view name, std::string_view bytes, mode_t mode, std::string& error) const {
  // Hidden and named by process, so that readers skip it and two writers never share it.
  const std::string temp = "." + std::string(name) + "." + std::to_string(::getpid()) + ".new";
  return WriteWholeFileAt(fd_.get(), path_, name, temp, bytes, mode, error);
}

bool NoFollowFolder::RemoveFile(std::string_view name) const {
  if (!IsPlainFileName(name)) return false;
  return ::unlinkat(fd_.get(), std::string(name).c_str(), 0) == 0;
}

}  // namespace tessaly::platform
