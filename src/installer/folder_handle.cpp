/*
 * Does its folder work through calls relative to one open descriptor, so renaming the folder's
 * path later cannot redirect a step. Open or OpenChild produces the handle, which callers test
 * with valid(). Names and Kind inspect entries, and the changing methods report failure as false
 * without throwing.
 */
#include "installer/folder_handle.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <memory>

namespace tessaly::installer {
namespace {

struct DirCloser {
  void operator()(DIR* dir) const { ::closedir(dir); }
};

}  // namespace

FolderHandle FolderHandle::Open(const std::filesystem::path& folder) {
  // open fails on an empty path, and parent_path() of a bare file name is empty, so that case
  // means the current folder.
  const std::filesystem::path where = folder.empty() ? "." : folder;
  return FolderHandle(platform::UniqueFd(::open(where.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)));
}

FolderHandle FolderHandle::OpenChild(const std::string& name) const {
  return FolderHandle(
      platform::UniqueFd(::openat(fd_.get(), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)));
}

std::vector<std::string> FolderHandle::Names() const {
  std::vector<std::string> names;
  // A descriptor of its own, so each listing starts at the first entry.
  const int listing = ::openat(fd_.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (listing < 0) return names;
  // On success the stream owns the descriptor and closedir closes it; only after a failure is it
  // still ours to close.
  const std::unique_ptr<DIR, DirCloser> dir(::fdopendir(listing));
  if (!dir) {
    ::close(listing);
    return names;
  }
  while (const dirent* entry = ::readdir(dir.get())) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  return names;
}

EntryKind FolderHandle::Kind(const std::string& name) const {
  struct stat info {};
  // Any failure of the call reads as kMissing, not just an absent entry.
  if (::fstatat(fd_.get(), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) return EntryKind::kMissing;
  if (S_ISREG(info.st_mode)) return EntryKind::kFile;
  if (S_ISLNK(info.st_mode)) return EntryKind::kLink;
  if (S_ISDIR(info.st_mode)) return EntryKind::kFolder;
  return EntryKind::kOther;
}

bool FolderHandle::AddOwnerWrite(const std::string& name) const {
  // O_PATH holds the entry itself without reading it; the mode then changes
  // through that descriptor, on exactly the file checked.
  const platform::UniqueFd file(::openat(fd_.get(), name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
  struct stat info {};
  if (!file.valid() || ::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
  if ((info.st_mode & S_IWUSR) != 0) return true;
  // fchmod refuses an O_PATH descriptor, so the change goes through its /proc link. The mask drops
  // the file type bits and keeps the rest: 0100444 becomes 0644.
  const std::string held = "/proc/self/fd/" + std::to_string(file.get());
  return ::chmod(held.c_str(), (info.st_mode & 07777) | S_IWUSR) == 0;
}

bool FolderHandle::RemoveEntry(const std::string& name) const {
  return ::unlinkat(fd_.get(), name.c_str(), 0) == 0;
}

bool FolderHandle::RemoveEmptyFolder(const std::string& name) const {
  return ::unlinkat(fd_.get(), name.c_str(), AT_REMOVEDIR) == 0;
}

}  // namespace tessaly::installer
