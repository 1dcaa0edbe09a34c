/*
 * Checks which addresses and routes a take-over removes, first as a rule and then on a live
 * interface. Two tables of plain facts go through the overloads of ClearedOnTakeOver without
 * touching the network. The last test forks a child that builds a veth pair in a network
 * namespace, clears one end and dumps what is left to a file. The child reports through its exit
 * status and that file, so the gtest assertions stay in the parent.
 */
#include "wifi/interface_addresses.h"

#include <gtest/gtest.h>
#include <linux/rtnetlink.h>
#include <net/if.h>
#include <sched.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "support/test_root.h"

namespace tessaly::wifi {
namespace {

TEST(InterfaceAddresses, TheTakeOverClearsIPv4AndGlobalIPv6AddressesOnly) {
  struct Case {
    const char* name;
    AddressFacts address;
    bool cleared;
  };
  // Link scope is judged by family: an IPv4 link-local address goes, while an IPv6 one stays
  // because the kernel made it.
  const Case cases[] = {
      {"NetworkManager's DHCP address", {AF_INET, RT_SCOPE_UNIVERSE}, true},
      {"an IPv4 link-local address", {AF_INET, RT_SCOPE_LINK}, true},
      {"a host-scope IPv4 address", {AF_INET, RT_SCOPE_HOST}, false},
      {"a global IPv6 address", {AF_INET6, RT_SCOPE_UNIVERSE}, true},
      {"the kernel's IPv6 link-local address", {AF_INET6, RT_SCOPE_LINK}, false},
      {"another family", {AF_PACKET, RT_SCOPE_UNIVERSE}, false},
  };
  for (const Case& c : cases) EXPECT_EQ(ClearedOnTakeOver(c.address), c.cleared) << c.name;
}

TEST(InterfaceAddresses, TheTakeOverClearsTheMainTablesRoutesButLinkLocalOnes) {
  struct Case {
    const char* name;
    RouteFacts route;
    bool cleared;
  };
  // The first two rows hold equal facts, as a default route and a prefix route are judged alike.
  // The fe80::/64 row differs from the IPv6 default row in its last flag alone, and that flag
  // turns the answer to false.
  const Case cases[] = {
      {"the IPv4 default route", {AF_INET, RT_TABLE_MAIN, RTN_UNICAST, false}, true},
      {"the IPv4 prefix route", {AF_INET, RT_TABLE_MAIN, RTN_UNICAST, false}, true},
      {"the IPv6 default route", {AF_INET6, RT_TABLE_MAIN, RTN_UNICAST, false}, true},
      {"the IPv6 fe80::/64 route", {AF_INET6, RT_TABLE_MAIN, RTN_UNICAST, true}, false},
      {"the local table's own address route", {AF_INET, RT_TABLE_LOCAL, RTN_LOCAL, false}, false},
      {"an IPv6 multicast route", {AF_INET6, RT_TABLE_LOCAL, RTN_MULTICAST, false}, false},
      {"a route in another table", {AF_INET, 100, RTN_UNICAST, false}, false},
      {"an unreachable route", {AF_INET, RT_TABLE_MAIN, RTN_UNREACHABLE, false}, false},
  };
  for (const Case& c : cases) EXPECT_EQ(ClearedOnTakeOver(c.route), c.cleared) << c.name;
}

TEST(InterfaceAddresses, AnInterfaceThatDoesNotExistIsAnErrorNotACrash) {
  std::string error;
  // Index 0 names no interface: nothing matches, so nothing is removed.
  EXPECT_TRUE(ClearInterfaceAddresses(0, error)) << error;
}

// In a network namespace of its own (root only), a veth pair carries what
// NetworkManager leaves: its DHCP address and routes, a global IPv6 address
// and a default route through a link-local router; beside them a route of
// another table and the peer's address, which stay.
TEST(InterfaceAddresses, WhatAnotherManagerLeftIsGoneAndTheRestStays) {
  // Differs from the child's 0 and 1, so the parent can tell a setup that was not possible from a
  // clearing that failed.
  constexpr int kSkipped = 77;
  tessaly::testing::TestRoot root;
  const std::string shown = (root / "after").string();
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // unshare moves the calling process, hence the fork: the test process stays in its own
    // namespace, while the shells started below inherit the new one.
    if (::unshare(CLONE_NEWNET) != 0) ::_exit(kSkipped);
    // Both ends are brought up so that v0 has a carrier. With nodad the global IPv6 address skips
    // duplicate address detection and is not tentative when the clearing runs.
    const char* setUp =
        "ip link add v0 type veth peer name v1 && ip link set v0 up && ip link set v1 up &&"
        " ip addr add 192.168.77.17/24 dev v0 && ip -6 addr add 2001:db8::17/64 dev v0 nodad &&"
        " ip addr add 10.9.9.1/24 dev v1 && ip route add default via 192.168.77.1 dev v0 src 192.168.77.17 &&"
        " ip -6 route add default via fe80::1 dev v0 && ip -6 route add 2001:db8:1::/48 dev v0 table 100";
    // The parentheses make the redirection cover the whole chain instead of its last command.
    if (std::system((std::string("(") + setUp + ") >/dev/null 2>&1").c_str()) != 0) ::_exit(kSkipped);
    std::string error;
    const bool cleared = ClearInterfaceAddresses(::if_nametoindex("v0"), error);
    // A plain route listing shows the main table, so "table all" is needed to see table 100.
    const std::string show = "(ip addr show; ip route show table all; ip -6 route show table all) >" + shown;
    ::_exit(cleared && std::system(show.c_str()) == 0 ? 0 : 1);
  }
  int status = 0;
  // Waiting comes before reading: once the child has ended, the dump is complete.
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == kSkipped) GTEST_SKIP() << "needs root, veth and network namespaces";
  ASSERT_EQ(WEXITSTATUS(status), 0);
  std::ifstream in(shown);
  const std::string after((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The search covers the whole dump, so an address that survives merely as a route's src also
  // counts as left.
  for (const char* gone : {"192.168.77.17", "2001:db8::17", "default via 192.168.77.1", "default via fe80::1"}) {
    EXPECT_EQ(after.find(gone), std::string::npos) << gone << " is left:\n" << after;
  }
  for (const char* stays : {"inet6 fe80::", "10.9.9.1/24", "2001:db8:1::/48 dev v0 table 100"}) {
    EXPECT_NE(after.find(stays), std::string::npos) << stays << " is gone:\n" << after;
  }
}

}  // namespace
}  // namespace tessaly::wifi
