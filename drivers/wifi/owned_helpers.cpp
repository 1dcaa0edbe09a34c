#include "wifi/owned_helpers.h"

#include <poll.h>

#include <algorithm>

namespace tessaly::wifi {

OwnedHelpers::OwnedHelpers(InterfaceOwner& owner, SystemInterface& system, SupplicantProcess& supplicant,
                           DhcpClient& dhcp, std::chrono::steady_clock::time_point ownerAskedAt)
    : owner_(owner),
      system_(system),
      supplicant_(supplicant),
      dhcp_(dhcp),
      ownerAskedAt_(ownerAskedAt),
      seenStarts_(supplicant.Starts()) {}

bool OwnedHelpers::FollowOwner(std::chrono::steady_clock::time_point now, HelperTurn& turn) {
  if (!owner_.AsksNetworkManager()) return false;
  bool changed = false;
  if (owner_.NextWait().fd >= 0) {
    if (owner_.TakeChanges()) changed = owner_.Poll();
  } else if (now - ownerAskedAt_ >= kOwnerPollPeriod) {
    ownerAskedAt_ = now;
    changed = owner_.Poll();
  }
  // After the reads: they may have left signals to process at once.
  const platform::BusWait wait = owner_.NextWait();
  if (wait.fd >= 0) {
    turn.watch.push_back(wait.fd);
    if (wait.within) turn.lookAgainWithin = std::min(turn.lookAgainWithin, *wait.within);
    if (wait.events & POLLOUT) turn.lookAgainWithin = std::min(turn.lookAgainWithin, kBusWriteRetry);
  } else {
    turn.lookAgainWithin = std::min(turn.lookAgainWithin, kOwnerPollPeriod);
  }
  // Also when the server thread's poll saw the release first (a set that
  // came right after it).
  turn.tookOver = owner_.TakeHandOver();
  return changed;
}

HelperTurn OwnedHelpers::Turn(std::chrono::steady_clock::time_point now, std::chrono::milliseconds limit) {
  HelperTurn turn;
  turn.lookAgainWithin = limit;
  const bool changed = FollowOwner(now, turn);
  limit = turn.lookAgainWithin;
  if (owner_.OthersManage()) {
    dhcp_.Stop();
    supplicant_.Stop();
    if (changed) owner_.RestartManagerOnInterface();
    wasRunning_ = false;
    turn.lookAgainWithin = limit;
    return turn;
  }
  // Before the DHCP client starts: else its address joins NetworkManager's
  // as a secondary one and traffic still leaves from the old address.
  if (turn.tookOver) system_.ClearAddresses();
  const bool runs = supplicant_.KeepRunning();
  if (supplicant_.Starts() != seenStarts_) {
    turn.lost = wasRunning_ ? "wpa_supplicant exited and is starting again" : "wpa_supplicant is starting";
  } else if (wasRunning_ && !runs) {
    turn.lost = "wpa_supplicant exited; it is started again shortly";
  }
  seenStarts_ = supplicant_.Starts();
  wasRunning_ = runs;
  if (runs) {
    dhcp_.KeepRunning();
    turn.watch.insert(turn.watch.end(), {supplicant_.ExitNotice(), dhcp_.ExitNotice()});
    turn.childExitWatched = supplicant_.ExitNotice() >= 0;
    if (!turn.childExitWatched || dhcp_.ExitNotice() < 0) limit = std::min(limit, kChildCheckPeriod);
  } else {
    limit = std::min(limit, std::chrono::ceil<std::chrono::milliseconds>(supplicant_.RestartAllowedAt() - now));
  }
  turn.lookAgainWithin = limit;
  return turn;
}

}  // namespace tessaly::wifi
