#include "wifi/supplicant_process.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <thread>

#include "platform/private_folder.h"

extern char** environ;

namespace tessaly::wifi {
namespace {

// A supplicant that died is started again after this pause, so a crash loop
// cannot hammer the machine; meanwhile the card reads as not ready.
constexpr std::chrono::seconds kRestartPause{2};
constexpr std::chrono::milliseconds kStopGrace{3000};

}  // namespace

std::vector<std::string> SupplicantArguments(const std::string& program, const std::string& interface,
                                             const std::string& controlFolder) {
  // nl80211 is every current Linux wireless driver's interface; -C without
  // a configuration file gives a supplicant with no networks of its own.
  return {program, "-i", interface, "-D", "nl80211", "-C", controlFolder};
}

SupplicantProcess::SupplicantProcess(std::string interface, std::string controlFolder, std::string program)
    : interface_(std::move(interface)), controlFolder_(std::move(controlFolder)), program_(std::move(program)) {}

SupplicantProcess::~SupplicantProcess() {
  Stop();
}

bool SupplicantProcess::Start() {
  // Root's own folder: a link planted there must not have root change
  // (or the supplicant create sockets in) whatever it points to.
  std::string error;
  if (!platform::PrivateFolder::Open(controlFolder_, error)) {
    std::fprintf(stderr, "tessaly-wifid: %s\n", error.c_str());
    return false;
  }
  // A socket left by a supplicant that died would stop the new one binding.
  std::error_code ec;
  std::filesystem::remove(ControlSocket(), ec);
  std::vector<std::string> args = SupplicantArguments(program_, interface_, controlFolder_);
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  lastStart_ = std::chrono::steady_clock::now();
  pid_t pid = -1;
  if (::posix_spawnp(&pid, program_.c_str(), nullptr, nullptr, argv.data(), environ) != 0) return false;
  pid_ = pid;
  return true;
}

bool SupplicantProcess::KeepRunning() {
  if (pid_ > 0) {
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) == 0) return true;
    pid_ = -1;
    diedAt_ = std::chrono::steady_clock::now();
  }
  const auto now = std::chrono::steady_clock::now();
  if (now - lastStart_ < kRestartPause || now - diedAt_ < kRestartPause) return false;
  return Start();
}

void SupplicantProcess::Stop() {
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
}

}  // namespace tessaly::wifi
