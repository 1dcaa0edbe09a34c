#include "platform/private_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace tessaly::platform {
namespace {

constexpr mode_t kFolderMode = S_IRWXU;

bool IsPlainName(std::string_view name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
         name.find('\0') == std::string_view::npos;
}

std::string Reason(const std::string& what, int error) {
  return what + ": " + std::strerror(error);
}

}  // namespace

std::optional<PrivateFolder> PrivateFolder::Open(const std::filesystem::path& folder, std::string& error) {
  const std::string text = folder.string();
  // mkdir never follows a link at the last component: a planted one makes it fail with EEXIST.
  if (::mkdir(text.c_str(), kFolderMode) != 0 && errno != EEXIST) {
    error = Reason("cannot create " + text, errno);
    return std::nullopt;
  }
  UniqueFd fd(::open(text.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!fd.valid()) {
    const bool link = errno == ELOOP || errno == ENOTDIR;
    error = link ? text + " is a link or not a folder; remove it" : Reason("cannot open " + text, errno);
    return std::nullopt;
  }
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0) {
    error = Reason("cannot read " + text, errno);
    return std::nullopt;
  }
  if (info.st_uid != ::geteuid()) {
    error = text + " belongs to uid " + std::to_string(info.st_uid) + ", not to us; remove it";
    return std::nullopt;
  }
  if ((info.st_mode & 07777) != kFolderMode && ::fchmod(fd.get(), kFolderMode) != 0) {
    error = Reason("cannot restrict " + text, errno);
    return std::nullopt;
  }
  return PrivateFolder(folder, std::move(fd));
}

bool PrivateFolder::WriteFile(std::string_view name, std::string_view bytes, mode_t mode, std::string& error) const {
  if (!IsPlainName(name)) {
    error = "'" + std::string(name) + "' is not a plain file name";
    return false;
  }
  const std::string final(name);
  const std::string temp = final + ".new";
  // A temporary left by an earlier run is ours (the folder is): clear it.
  ::unlinkat(fd_.get(), temp.c_str(), 0);
  UniqueFd file(::openat(fd_.get(), temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode & 0777));
  if (!file.valid()) {
    error = Reason("cannot create " + PathOf(temp).string(), errno);
    return false;
  }
  // fchmod, so the process's umask cannot loosen or tighten the mode asked for.
  int failure = 0;
  errno = 0;
  if (::fchmod(file.get(), mode & 0777) != 0 || !WriteAll(file.get(), bytes)) failure = errno != 0 ? errno : EIO;
  if (!file.Close() && failure == 0) failure = errno;
  if (failure == 0 && ::renameat(fd_.get(), temp.c_str(), fd_.get(), final.c_str()) == 0) return true;
  if (failure == 0) failure = errno;
  error = Reason("cannot write " + PathOf(final).string(), failure);
  ::unlinkat(fd_.get(), temp.c_str(), 0);
  return false;
}

}  // namespace tessaly::platform
