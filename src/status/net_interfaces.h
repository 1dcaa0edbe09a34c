#pragma once
// The network interfaces of this computer with their IPv4 configuration: what
// the About page looks through to find the card's address, mask and gateway.
// Behind an interface so that tests can present any list.
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace tessaly::status {

struct Ipv4Assignment {
  std::string address;  // dotted text
  std::string mask;
};

struct NetInterface {
  std::string name;
  std::vector<std::uint8_t> hardwareAddress;  // as long as the link layer says
  std::vector<Ipv4Assignment> addresses;      // in the system's order
  std::vector<std::string> gateways;          // default gateways, dotted text
};

class NetInterfaceSource {
 public:
  virtual ~NetInterfaceSource() = default;
  virtual std::vector<NetInterface> List() = 0;
};

// getifaddrs for hardware and IPv4 addresses, /proc/net/route for the
// default gateways.
class LinuxNetInterfaceSource final : public NetInterfaceSource {
 public:
  std::vector<NetInterface> List() override;
};

// Default gateways by interface name from the text of /proc/net/route, in
// the file's order. Malformed lines are skipped.
std::map<std::string, std::vector<std::string>> ParseDefaultGateways(std::string_view routeTable);

}  // namespace tessaly::status
