#include "wifi/supplicant_process.h"

#include <cstdio>
#include <filesystem>

#include "platform/private_folder.h"

namespace tessaly::wifi {

std::vector<std::string> SupplicantArguments(const std::string& program, const std::string& interface,
                                             const std::string& controlFolder, const std::string& logFile) {
  // nl80211 is every current Linux wireless driver's interface; -C without
  // a configuration file gives a supplicant with no networks of its own.
  std::vector<std::string> arguments = {program, "-i", interface, "-D", "nl80211", "-C", controlFolder};
  if (!logFile.empty()) arguments.insert(arguments.end(), {"-t", "-f", logFile});
  return arguments;
}

SupplicantProcess::SupplicantProcess(std::string interface, std::string controlFolder, std::string program,
                                     std::string logFile)
    : interface_(std::move(interface)),
      controlFolder_(std::move(controlFolder)),
      program_(std::move(program)),
      logFile_(std::move(logFile)) {}

SupplicantProcess::~SupplicantProcess() {
  Stop();
}

bool SupplicantProcess::Start() {
  if (process_.Running()) return true;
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
  if (!process_.Start(SupplicantArguments(program_, interface_, controlFolder_, logFile_))) return false;
  ++starts_;
  return true;
}

// A supplicant that died soon after its start waits out the rest of the
// pause, so a crash loop cannot hammer the machine; meanwhile the card reads
// as not ready.
bool SupplicantProcess::KeepRunning() {
  if (process_.Running()) return true;
  return process_.MayRestart() && Start();
}

void SupplicantProcess::Stop() {
  process_.Stop();
}

}  // namespace tessaly::wifi
