#pragma once
// The bridge's own supplicant and DHCP client, kept in line with who manages
// the interface: stopped while NetworkManager does (and NetworkManager made
// to take the interface afresh after a hand-back); on a take-over the
// addresses and routes NetworkManager left are cleared first, so the DHCP
// client's address is the only one; then both are kept running.
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "wifi/dhcp_client.h"
#include "wifi/interface_owner.h"
#include "wifi/linux_interface.h"
#include "wifi/supplicant_process.h"

namespace tessaly::wifi {

// Where NetworkManager's signals cannot be followed, whether it manages the
// interface is asked this often.
inline constexpr std::chrono::milliseconds kOwnerPollPeriod{500};
// The bus has a message to send that did not fit at once: look again soon.
inline constexpr std::chrono::milliseconds kBusWriteRetry{50};
// Without a way to see the helpers exit (a kernel without pidfds), they are
// looked at this often instead.
inline constexpr std::chrono::milliseconds kChildCheckPeriod{500};

// What one turn found, for the bridge's wait.
struct HelperTurn {
  std::chrono::milliseconds lookAgainWithin;  // the longest the loop may wait
  std::vector<int> watch;                     // readable when a helper ends or a signal comes
  bool childExitWatched = false;              // the supplicant's end shows in `exits`
  std::optional<std::string> lost;            // the supplicant went or is new: why
  bool tookOver = false;                      // NetworkManager has just let go
};

class OwnedHelpers {
 public:
  OwnedHelpers(InterfaceOwner& owner, SystemInterface& system, SupplicantProcess& supplicant, DhcpClient& dhcp,
               std::chrono::steady_clock::time_point ownerAskedAt);
  // One turn of the bridge's loop at `now`; waits no longer than `limit`.
  HelperTurn Turn(std::chrono::steady_clock::time_point now, std::chrono::milliseconds limit);

 private:
  // Asks NetworkManager when a signal (or, without signals, the period)
  // says so; true when who manages changed.
  bool FollowOwner(std::chrono::steady_clock::time_point now, HelperTurn& turn);

  InterfaceOwner& owner_;
  SystemInterface& system_;
  SupplicantProcess& supplicant_;
  DhcpClient& dhcp_;
  std::chrono::steady_clock::time_point ownerAskedAt_;
  unsigned seenStarts_;
  bool wasRunning_ = true;
};

}  // namespace tessaly::wifi
