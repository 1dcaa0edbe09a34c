#pragma once
// The DHCP client the bridge runs while it manages its interface, so that a
// connection leaves the machine with an address and a route: dhcpcd (Debian
// dhcpcd-base) for IPv4 and IPv6, in the foreground so the bridge owns it,
// started with an argument vector. Stopping it (hand-back, exit) makes it
// take its addresses and routes off the interface.
#include <string>
#include <vector>

#include "wifi/child_process.h"

namespace tessaly::wifi {

inline constexpr char kDhcpClientProgram[] = "dhcpcd";

// dhcpcd's arguments for `interface`: foreground, IPv4 and IPv6, this
// interface only.
std::vector<std::string> DhcpClientArguments(const std::string& program, const std::string& interface);

class DhcpClient {
 public:
  explicit DhcpClient(std::string interface, std::string program = kDhcpClientProgram);

  // Starts it if it does not run (and again a pause after it died). False
  // while it is not running.
  bool KeepRunning();
  void Stop();
  bool Running() { return process_.Running(); }
  int ExitNotice() const { return process_.ExitNotice(); }

 private:
  std::vector<std::string> arguments_;
  ChildProcess process_;
  bool warned_ = false;  // said once that it cannot run
};

}  // namespace tessaly::wifi
