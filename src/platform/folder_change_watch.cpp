#include "platform/folder_change_watch.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

namespace tessaly::platform {

namespace {

// Whether any of the events says the watched folder is gone (removed, moved
// away, or the watch dropped). Fields are copied out, not read in place.
bool FolderGone(std::span<const char> events) {
  constexpr std::uint32_t kGone = IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED | IN_UNMOUNT;
  std::size_t at = 0;
  while (at + sizeof(inotify_event) <= events.size()) {
    std::uint32_t mask = 0;
    std::uint32_t nameLength = 0;
    std::memcpy(&mask, events.data() + at + offsetof(inotify_event, mask), sizeof mask);
    std::memcpy(&nameLength, events.data() + at + offsetof(inotify_event, len), sizeof nameLength);
    if ((mask & kGone) != 0) return true;
    at += sizeof(inotify_event) + nameLength;
  }
  return false;
}

}  // namespace

FolderChangeWatch::FolderChangeWatch(const std::filesystem::path& folder)
    : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
  if (!fd_.valid()) return;
  // Writes by any process, and files appearing, going or being replaced.
  constexpr std::uint32_t kMask =
      IN_MODIFY | IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;
  if (::inotify_add_watch(fd_.get(), folder.c_str(), kMask) < 0) fd_.Reset();
}

bool FolderChangeWatch::ChangedSinceLastAsked() {
  if (!fd_.valid()) return true;
  bool changed = false;
  alignas(inotify_event) std::array<char, 4096> events;
  while (true) {
    const ssize_t got = ::read(fd_.get(), events.data(), events.size());
    if (got > 0) {
      // What happened in the folder does not matter, only that something did;
      // the folder itself going away ends the watch.
      changed = true;
      if (FolderGone(std::span<const char>(events.data(), static_cast<std::size_t>(got)))) {
        fd_.Reset();
        return true;
      }
      continue;
    }
    if (got < 0 && errno == EINTR) continue;
    if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return changed;
    // The end of the watch or an error: nothing can be vouched for any more.
    fd_.Reset();
    return true;
  }
}

}  // namespace tessaly::platform
