/*
 * Takes an exclusive flock by trying without blocking until a deadline, and releases it by closing
 * the descriptor. fd_ is set once the lock is had, so Held() stays false on every failure.
 */
#include "platform/file_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <thread>

namespace tessaly::platform {
namespace {

constexpr std::chrono::milliseconds kRetryPause{10};

}  // namespace

FileLock::FileLock(const std::filesystem::path& file, std::chrono::milliseconds limit) {
  std::error_code ignored;
  std::filesystem::create_directories(file.parent_path(), ignored);
  const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return;
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
      fd_ = fd;
      return;
    }
    if (errno != EWOULDBLOCK && errno != EINTR) break;
    // Checked after the attempt, so a limit of zero still tries once. An interrupted call is
    // retried like a busy lock.
    if (std::chrono::steady_clock::now() >= deadline) {
      heldElsewhere_ = true;
      break;
    }
    std::this_thread::sleep_for(kRetryPause);
  }
  ::close(fd);
}

FileLock::~FileLock() {
  // Closing the only descriptor of the open file releases the lock.
  if (fd_ >= 0) ::close(fd_);
}

}  // namespace tessaly::platform
