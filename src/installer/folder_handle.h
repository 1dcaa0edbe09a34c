#pragma once
// A folder held open by descriptor. Every step below names an entry of this
// very folder and never follows a link in the entry's place, so a link put
// where a file or folder belongs can at most be removed itself, never
// emptied or written through.
#include <filesystem>
#include <string>
#include <vector>

#include "platform/unique_fd.h"

namespace tessaly::installer {

enum class EntryKind { kMissing, kFile, kLink, kFolder, kOther };

class FolderHandle {
 public:
  // Links on the way to the folder are followed: they are the system's own.
  static FolderHandle Open(const std::filesystem::path& folder);
  // The child folder itself; an invalid handle when a link stands there.
  FolderHandle OpenChild(const std::string& name) const;

  bool valid() const { return fd_.valid(); }
  std::vector<std::string> Names() const;  // without "." and ".."
  EntryKind Kind(const std::string& name) const;
  // Regular files only, and the very file checked.
  bool AddOwnerWrite(const std::string& name) const;
  // A link goes itself; a folder stays.
  bool RemoveEntry(const std::string& name) const;
  bool RemoveEmptyFolder(const std::string& name) const;

 private:
  explicit FolderHandle(platform::UniqueFd fd) : fd_(std::move(fd)) {}

  platform::UniqueFd fd_;
};

}  // namespace tessaly::installer
