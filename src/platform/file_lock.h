#pragma once
// An exclusive advisory lock on a file (flock), shared by every process of a
// system root that takes it; released when the object goes or the process
// ends.
#include <chrono>
#include <filesystem>

namespace tessaly::platform {

class FileLock {
 public:
  // Waits up to `limit` for the lock, creating the file (and its folder) when
  // missing. Held() tells whether it was had.
  FileLock(const std::filesystem::path& file, std::chrono::milliseconds limit);
  ~FileLock();
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

  bool Held() const { return fd_ >= 0; }
  // Not had because another holder kept it for the whole limit (as opposed
  // to a file that could not be opened).
  bool HeldElsewhere() const { return heldElsewhere_; }

 private:
  int fd_ = -1;
  bool heldElsewhere_ = false;
};

}  // namespace tessaly::platform
