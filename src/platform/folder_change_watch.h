#pragma once
// Tells whether anything in one folder was written, created, removed or
// renamed since it last asked, by one read of an inotify descriptor that
// waits for nothing. A poll that finds nothing changed need not open the
// files at all.
#include <filesystem>

#include "platform/unique_fd.h"

namespace tessaly::platform {

class FolderChangeWatch {
 public:
  explicit FolderChangeWatch(const std::filesystem::path& folder);

  // False when the system would not watch (no inotify, no instance left):
  // then every question is answered "changed".
  bool Watching() const { return fd_.valid(); }
  // True when anything happened in the folder since the last call, or when
  // the watch cannot tell (lost events, a read error). Takes the events.
  bool ChangedSinceLastAsked();

 private:
  UniqueFd fd_;
};

}  // namespace tessaly::platform
