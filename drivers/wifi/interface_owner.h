#pragma once
// One manager of the interface at a time. While NetworkManager manages it,
// the bridge runs no supplicant or DHCP client of its own: it watches
// (status, signal, scan list) through NetworkManager's supplicant and
// refuses every set but a scan. Once NetworkManager lets go (Managed off,
// the hand-over to this utility) the bridge's own supplicant and DHCP
// client take the interface; the bridge learns it from NetworkManager's
// signals (or, where they cannot be followed, by asking every half
// second); when NetworkManager manages
// it again (the hand-back) they are stopped so it reconnects on its own.
// Without NetworkManager (no system bus, not running, interface unknown to
// it) the bridge manages the interface.
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "platform/network_manager_client.h"
#include "platform/socket_transport.h"
#include "wifi/wpa_control.h"

namespace tessaly::wifi {

// Where NetworkManager's supplicant (Debian's wpa_supplicant.service, -O
// /run/wpa_supplicant) listens for `interface`.
std::string SystemSupplicantSocket(const std::string& interface);

class InterfaceOwner {
 public:
  // `manager` may be null: no system bus, so the bridge manages. Follows
  // its signals from here on, before the first Poll.
  InterfaceOwner(std::string interface, std::unique_ptr<platform::NetworkManager> manager);

  // Asks NetworkManager again; true when who manages changed.
  bool Poll();
  // Whether NetworkManager manages the interface, as the last poll found.
  bool OthersManage() const { return othersManage_; }
  // Whether a poll (on any thread) found NetworkManager had let go since
  // the last call: the bridge then takes the interface over.
  bool TakeHandOver() { return handedOver_.exchange(false); }
  // After a hand-back, once the bridge's supplicant and DHCP client are
  // stopped: has NetworkManager take the interface afresh (Managed off and
  // on), since its first attempt met them still there and it would wait
  // long before trying again.
  void RestartManagerOnInterface();
  // Whether a request may go to the card now: everything while the bridge
  // manages; queries and the scan while NetworkManager does.
  bool Admits(const platform::RequestFrame& request) const;
  // For a set Admits refused: asks NetworkManager again, since the utility
  // sends its configuration right after releasing the card. Still managed:
  // false at once. Released: `wake` has the bridge take the interface now,
  // and the set waits (at most `limit`) until the bridge's own supplicant
  // serves it: `readyBy` waits for that until the deadline it is given and
  // says whether it came.
  bool AwaitTakeOver(const std::function<bool(std::chrono::steady_clock::time_point)>& readyBy,
                     const std::function<void()>& wake, std::chrono::milliseconds limit);
  // Whether there is a NetworkManager to ask (else Poll never changes).
  bool AsksNetworkManager() const { return manager_ != nullptr; }
  // What the bridge's wait watches for NetworkManager's signals; fd -1:
  // they are not followed, so Poll is due every kOwnerPollPeriod.
  platform::BusWait NextWait();
  // Reads the signals that came; true when who manages may have changed.
  bool TakeChanges();

 private:
  std::string interface_;
  std::mutex managerMutex_;  // the bridge's thread and the server thread both ask
  std::unique_ptr<platform::NetworkManager> manager_;
  std::atomic<bool> othersManage_{false};  // read by the server thread
  std::atomic<bool> handedOver_{false};
};

// The supplicant the bridge talks to: its own while it manages the
// interface, NetworkManager's while that one does.
class OwnedWpaControl final : public WpaControl {
 public:
  OwnedWpaControl(WpaControl& own, WpaControl& others, const InterfaceOwner& owner)
      : own_(own), others_(others), owner_(owner) {}
  std::optional<std::string> Request(std::string_view command) override;
  std::string LastFailure() const override;
  std::string Address() const override { return Current().Address(); }

 private:
  WpaControl& Current() const { return owner_.OthersManage() ? others_ : own_; }
  WpaControl& own_;
  WpaControl& others_;
  const InterfaceOwner& owner_;
};

}  // namespace tessaly::wifi
