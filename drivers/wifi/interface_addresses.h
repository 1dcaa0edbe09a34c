#pragma once
// What another manager of the interface leaves on it when it lets go:
// NetworkManager, set unmanaged, keeps its DHCP address and routes, so the
// bridge's own DHCP client would add its address beside a stale primary one
// and traffic would leave from the stale one. On a take-over the bridge
// clears them over rtnetlink: every IPv4 address, global IPv6 addresses
// (link-local ones stay: the kernel owns them and neighbour discovery needs
// them), and the main table's routes through the interface but link-local
// and multicast IPv6 ones.
#include <cstdint>
#include <string>

namespace tessaly::wifi {

// An address as rtnetlink describes it.
struct AddressFacts {
  std::uint8_t family = 0;  // AF_INET, AF_INET6
  std::uint8_t scope = 0;   // RT_SCOPE_*
};

// A route as rtnetlink describes it.
struct RouteFacts {
  std::uint8_t family = 0;
  std::uint32_t table = 0;            // RT_TABLE_*
  std::uint8_t type = 0;              // RTN_*
  bool linkLocalDestination = false;  // inside fe80::/10
};

// Whether the take-over removes this address / route.
bool ClearedOnTakeOver(const AddressFacts& address);
bool ClearedOnTakeOver(const RouteFacts& route);

// Removes the addresses and routes above from interface `index`. False when
// netlink could not be asked or refused a removal (one already gone counts as
// removed); `error` then says what failed.
bool ClearInterfaceAddresses(unsigned index, std::string& error);

}  // namespace tessaly::wifi
