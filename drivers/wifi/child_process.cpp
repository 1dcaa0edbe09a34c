#include "wifi/child_process.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <thread>

extern char** environ;

namespace tessaly::wifi {
namespace {

constexpr std::chrono::seconds kRestartPause{2};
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
  lastStart_ = std::chrono::steady_clock::now();
  pid_t pid = -1;
  if (::posix_spawnp(&pid, args.front().c_str(), nullptr, nullptr, pointers.data(), environ) != 0) return false;
  pid_ = pid;
  return true;
}

bool ChildProcess::Running() {
  if (pid_ <= 0) return false;
  int status = 0;
  if (::waitpid(pid_, &status, WNOHANG) == 0) return true;
  pid_ = -1;
  endedAt_ = std::chrono::steady_clock::now();
  return false;
}

bool ChildProcess::MayRestart() const {
  const auto now = std::chrono::steady_clock::now();
  return now - lastStart_ >= kRestartPause && now - endedAt_ >= kRestartPause;
}

bool ChildProcess::KeepRunning(const std::vector<std::string>& argv) {
  if (Running()) return true;
  return MayRestart() && Start(argv);
}

void ChildProcess::Stop() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGTERM);
  const auto deadline = std::chrono::steady_clock::now() + kStopGrace;
  int status = 0;
  while (::waitpid(pid_, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, &status, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  pid_ = -1;
  endedAt_ = std::chrono::steady_clock::now();
}

}  // namespace tessaly::wifi
