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
// `controlFolder`.
std::vector<std::string> SupplicantArguments(const std::string& program, const std::string& interface,
                                             const std::string& controlFolder);

class SupplicantProcess {
 public:
  SupplicantProcess(std::string interface, std::string controlFolder, std::string program = "wpa_supplicant");
  ~SupplicantProcess();
  SupplicantProcess(const SupplicantProcess&) = delete;
  SupplicantProcess& operator=(const SupplicantProcess&) = delete;

  bool Start();
  // Starts it again two seconds after it exited (and at most every two
  // seconds). True when it runs.
  bool KeepRunning();
  void Stop();
  // Its control socket.
  std::string ControlSocket() const { return controlFolder_ + "/" + interface_; }

 private:
  std::string interface_;
  std::string controlFolder_;
  std::string program_;
  ChildProcess process_;
};

}  // namespace tessaly::wifi
