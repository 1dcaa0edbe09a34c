#include "wifi/dhcp_client.h"

#include <cstdio>

namespace tessaly::wifi {

std::vector<std::string> DhcpClientArguments(const std::string& program, const std::string& interface) {
  // --nobackground: the bridge's child, stopped by it; --ipv4 and --ipv6 are
  // both on by default but said, so a site configuration cannot quietly drop
  // one; the interface last, so dhcpcd manages that one alone.
  return {program, "--nobackground", "--ipv4", "--ipv6", interface};
}

DhcpClient::DhcpClient(std::string interface, std::string program)
    : arguments_(DhcpClientArguments(program, interface)) {}

bool DhcpClient::KeepRunning() {
  const bool running = process_.KeepRunning(arguments_);
  if (running) {
    warned_ = false;
  } else if (!warned_ && !process_.Running()) {
    warned_ = true;
    std::fprintf(stderr, "tessaly-wifid: cannot run %s for %s (Debian package dhcpcd-base); no address until it runs\n",
                 arguments_.front().c_str(), arguments_.back().c_str());
  }
  return running;
}

void DhcpClient::Stop() {
  process_.Stop();
}

}  // namespace tessaly::wifi
