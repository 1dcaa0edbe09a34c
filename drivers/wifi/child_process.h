#pragma once
// A helper program the bridge keeps running (the supplicant, the DHCP
// client): started with an argument vector, never through a shell; started
// again at once when it dies after running a while, and not before the
// pause after its last start otherwise, so a crash loop cannot hammer the
// machine; its end is noticed without asking (ExitNotice, for poll());
// stopped with SIGTERM, then SIGKILL after a grace period, and always reaped.
// It runs in a process group of its own, and stopping it ends the group.
#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

#include "platform/unique_fd.h"

namespace tessaly::wifi {

inline constexpr std::chrono::seconds kRestartPause{2};

class ChildProcess {
 public:
  explicit ChildProcess(std::chrono::milliseconds restartPause = kRestartPause) : restartPause_(restartPause) {}
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // argv[0] is looked up in PATH when it has no '/'. False when it could not
  // be started (a running one is left running).
  bool Start(const std::vector<std::string>& argv);
  // Whether it still runs; reaps it when it has ended.
  bool Running();
  // Whether it may be started again: the last start is at least the pause
  // ago.
  bool MayRestart() const;
  // When MayRestart turns true.
  std::chrono::steady_clock::time_point RestartAllowedAt() const { return lastStart_ + restartPause_; }
  // Readable (for poll()) once it has ended, until Running() reaps it; -1
  // when it does not run or the kernel cannot tell (then ask Running()).
  int ExitNotice() const { return exitNotice_.get(); }
  // Starts `argv` again when it does not run and MayRestart.
  bool KeepRunning(const std::vector<std::string>& argv);
  void Stop();
  pid_t pid() const { return pid_; }

 private:
  void Reaped();

  std::chrono::milliseconds restartPause_;
  pid_t pid_ = -1;
  platform::UniqueFd exitNotice_;
  std::chrono::steady_clock::time_point lastStart_{};
};

}  // namespace tessaly::wifi
