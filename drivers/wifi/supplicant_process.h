#pragma once
// The wpa_supplicant the bridge runs for its interface when it is not given
// a running one: started with an argument vector (no shell), its control
// socket in a folder of the bridge under run/, stopped on exit and started
// again when it dies.
#include <string>
#include <vector>

#include "wifi/child_process.h"

namespace tessaly::wifi {

// wpa_supplicant's arguments for `interface` with its control sockets in
// `controlFolder`; with a `logFile`, its messages go there (with times)
// instead of to our stdout.
std::vector<std::string> SupplicantArguments(const std::string& program, const std::string& interface,
                                             const std::string& controlFolder, const std::string& logFile = "");

class SupplicantProcess {
 public:
  SupplicantProcess(std::string interface, std::string controlFolder, std::string program = "wpa_supplicant",
                    std::string logFile = "");
  ~SupplicantProcess();
  SupplicantProcess(const SupplicantProcess&) = delete;
  SupplicantProcess& operator=(const SupplicantProcess&) = delete;

  bool Start();
  // Starts it again when it exited: at once, or when its last start is two
  // seconds ago. True when it runs.
  bool KeepRunning();
  // When a supplicant that exited may be started again.
  std::chrono::steady_clock::time_point RestartAllowedAt() const { return process_.RestartAllowedAt(); }
  // Readable once it exited (-1: not running, or ask KeepRunning).
  int ExitNotice() const { return process_.ExitNotice(); }
  // How often it was started: a change says the supplicant is a new one.
  unsigned Starts() const { return starts_; }
  void Stop();
  // Its control socket.
  std::string ControlSocket() const { return controlFolder_ + "/" + interface_; }

 private:
  std::string interface_;
  std::string controlFolder_;
  std::string program_;
  std::string logFile_;
  ChildProcess process_;
  unsigned starts_ = 0;
};

}  // namespace tessaly::wifi
