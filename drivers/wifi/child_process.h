#pragma once
// A helper program the bridge keeps running (the supplicant, the DHCP
// client): started with an argument vector, never through a shell; started
// again a pause after it dies, so a crash loop cannot hammer the machine;
// stopped with SIGTERM, then SIGKILL after a grace period, and always reaped.
// It runs in a process group of its own, and stopping it ends the group.
#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

namespace tessaly::wifi {

class ChildProcess {
 public:
  ChildProcess() = default;
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // argv[0] is looked up in PATH when it has no '/'. False when it could not
  // be started (a running one is left running).
  bool Start(const std::vector<std::string>& argv);
  // Whether it still runs; reaps it when it has ended.
  bool Running();
  // Whether it may be started again: the last start and its end are at
  // least the pause ago.
  bool MayRestart() const;
  // Starts `argv` again when it does not run and MayRestart.
  bool KeepRunning(const std::vector<std::string>& argv);
  void Stop();
  pid_t pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
  std::chrono::steady_clock::time_point lastStart_{};
  std::chrono::steady_clock::time_point endedAt_{};
};

}  // namespace tessaly::wifi
