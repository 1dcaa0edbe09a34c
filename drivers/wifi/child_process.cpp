/*
 * Starts, watches and ends one child process, whose id is kept in pid_, with -1 for none. Running
 * is both the check and the place where an ended child is collected, so Start and KeepRunning ask
 * it before they spawn anything. Stop signals the child's whole group and waits for the child
 * itself. Both ways of ending pass through Reaped, which drops the pid and its exit notice
 * together.
 */
#include "wifi/child_process.h"

#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>

extern char** environ;

namespace tessaly::wifi {
namespace {

constexpr std::chrono::milliseconds kStopGrace{3000};

}  // namespace

ChildProcess::~ChildProcess() {
  Stop();
}

bool ChildProcess::Start(const std::vector<std::string>& argv) {
  if (argv.empty()) return false;
  if (Running()) return true;
  std::vector<std::string> args = argv;
  std::vector<char*> pointers;
  for (std::string& arg : args) pointers.push_back(arg.data());
  pointers.push_back(nullptr);
  // Set before the spawn, so a failed attempt also starts the restart pause.
  lastStart_ = std::chrono::steady_clock::now();
  // A group of its own, so that stopping it reaches the processes it forks
  // (dhcpcd's privilege-separated helpers) as well.
  posix_spawnattr_t attributes;
  if (::posix_spawnattr_init(&attributes) != 0) return false;
  ::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
  ::posix_spawnattr_setpgroup(&attributes, 0);
  pid_t pid = -1;
  const int failed = ::posix_spawnp(&pid, args.front().c_str(), nullptr, &attributes, pointers.data(), environ);
  ::posix_spawnattr_destroy(&attributes);
  if (failed != 0) return false;
  pid_ = pid;
  // A pidfd turns readable when the process ends (Linux 5.3 and later).
  exitNotice_ = platform::UniqueFd(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));
  return true;
}

void ChildProcess::Reaped() {
  pid_ = -1;
  exitNotice_.Reset();
}

bool ChildProcess::Running() {
  if (pid_ <= 0) return false;
  int status = 0;
  // Zero means the child is still running. Its pid, or an error such as no such child, means there
  // is nothing left to wait for, and the state is cleared.
  if (::waitpid(pid_, &status, WNOHANG) == 0) return true;
  Reaped();
  return false;
}

bool ChildProcess::MayRestart() const {
  return std::chrono::steady_clock::now() >= RestartAllowedAt();
}

bool ChildProcess::KeepRunning(const std::vector<std::string>& argv) {
  if (Running()) return true;
  return MayRestart() && Start(argv);
}

void ChildProcess::Stop() {
  if (pid_ <= 0) return;
  ::kill(-pid_, SIGTERM);
  const auto deadline = std::chrono::steady_clock::now() + kStopGrace;
  int status = 0;
  while (::waitpid(pid_, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(-pid_, SIGKILL);
      ::waitpid(pid_, &status, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // Whatever of its group outlived it goes too.
  ::kill(-pid_, SIGKILL);
  Reaped();
}

}  // namespace tessaly::wifi
