/*
 * Builds the list of network interfaces with their hardware address, IPv4 assignments and default
 * gateways. LinuxNetInterfaceSource::List merges the per-address records of getifaddrs into one
 * entry per name, then joins in the gateways parsed from the kernel's routing table by that same
 * name. If getifaddrs fails the list is empty; an unreadable routing table only leaves the
 * gateways empty.
 */
#include "status/net_interfaces.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <linux/if_packet.h>
#include <net/route.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <charconv>
#include <fstream>
#include <memory>
#include <sstream>

namespace tessaly::status {
namespace {

constexpr std::size_t kMaxRouteTableSize = 1 << 20;

std::string DottedText(in_addr address) {
  char text[INET_ADDRSTRLEN] = {};
  if (inet_ntop(AF_INET, &address, text, sizeof text) == nullptr) return {};
  return text;
}

// Eight hex digits always fit in 32 bits. The end check refuses trailing characters, but value may
// already have been written by then ("12G" stores 0x12), so use it only when the result is true.
bool ParseHexU32(std::string_view field, std::uint32_t& value) {
  if (field.empty() || field.size() > 8) return false;
  const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), value, 16);
  return error == std::errc() && end == field.data() + field.size();
}

std::string ReadRouteTable() {
  std::ifstream file("/proc/net/route");
  if (!file) return {};
  std::string text;
  // Files under /proc report a size of 0, so a fixed buffer is filled and cut to what was read. A
  // table beyond 1 MiB is truncated.
  text.resize(kMaxRouteTableSize);
  file.read(text.data(), static_cast<std::streamsize>(text.size()));
  text.resize(static_cast<std::size_t>(file.gcount()));
  return text;
}

// The returned reference is valid only until the next call, because push_back may move the
// elements.
NetInterface& InterfaceNamed(std::vector<NetInterface>& list, const std::string& name) {
  for (auto& item : list) {
    if (item.name == name) return item;
  }
  list.push_back(NetInterface{name, {}, {}, {}});
  return list.back();
}

}  // namespace

std::map<std::string, std::vector<std::string>> ParseDefaultGateways(std::string_view routeTable) {
  // Columns: Iface Destination Gateway Flags ...; the addresses are the
  // kernel's 32-bit values in network order, printed as host integers, so
  // putting the parsed value back in an in_addr gives the address on any host.
  std::map<std::string, std::vector<std::string>> gateways;
  std::istringstream lines{std::string(routeTable)};
  std::string line;
  bool header = true;
  while (std::getline(lines, line)) {
    if (header) {
      header = false;
      continue;
    }
    std::istringstream fields(line);
    std::string name, destination, gateway, flags;
    if (!(fields >> name >> destination >> gateway >> flags)) continue;
    std::uint32_t destinationValue = 0, gatewayValue = 0, flagValue = 0;
    if (!ParseHexU32(destination, destinationValue) || !ParseHexU32(gateway, gatewayValue) ||
        !ParseHexU32(flags, flagValue)) {
      continue;
    }
    // A default route has destination 0; it must also be up and lead through a gateway. "eth0
    // 00000000 0101A8C0 0003" passes with both flag bits set, and on a little-endian host gives
    // 192.168.1.1.
    if (destinationValue != 0 || (flagValue & RTF_UP) == 0 || (flagValue & RTF_GATEWAY) == 0) continue;
    in_addr address{};
    address.s_addr = gatewayValue;
    gateways[name].push_back(DottedText(address));
  }
  return gateways;
}

std::vector<NetInterface> LinuxNetInterfaceSource::List() {
  std::vector<NetInterface> list;
  ifaddrs* raw = nullptr;
  if (getifaddrs(&raw) != 0) return list;
  // Owns the whole chain from here on, so it is freed on every way out. The strings are copied
  // into the entries before that.
  const std::unique_ptr<ifaddrs, decltype(&freeifaddrs)> addresses(raw, &freeifaddrs);

  for (const ifaddrs* item = addresses.get(); item != nullptr; item = item->ifa_next) {
    // getifaddrs may report an interface without an address, and the family is read through that
    // pointer below.
    if (item->ifa_name == nullptr || item->ifa_addr == nullptr) continue;
    NetInterface& entry = InterfaceNamed(list, item->ifa_name);
    if (item->ifa_addr->sa_family == AF_PACKET) {
      const auto* link = reinterpret_cast<const sockaddr_ll*>(item->ifa_addr);
      // sll_addr holds 8 bytes, while sll_halen may state a longer address.
      const std::size_t length = std::min<std::size_t>(link->sll_halen, sizeof link->sll_addr);
      entry.hardwareAddress.assign(link->sll_addr, link->sll_addr + length);
    } else if (item->ifa_addr->sa_family == AF_INET) {
      Ipv4Assignment assignment;
      assignment.address = DottedText(reinterpret_cast<const sockaddr_in*>(item->ifa_addr)->sin_addr);
      if (item->ifa_netmask != nullptr) {
        assignment.mask = DottedText(reinterpret_cast<const sockaddr_in*>(item->ifa_netmask)->sin_addr);
      }
      entry.addresses.push_back(std::move(assignment));
    }
  }

  const auto gateways = ParseDefaultGateways(ReadRouteTable());
  for (auto& entry : list) {
    if (const auto found = gateways.find(entry.name); found != gateways.end()) entry.gateways = found->second;
  }
  return list;
}

}  // namespace tessaly::status
