#pragma once
// NetworkManager in the role of the competing configuration service, for a
// card that is a Linux wireless interface: it runs while its name is on the
// system bus, and the card's flag is its device's "Managed".
//
// Safe form: NetworkManager is never stopped, since it carries the machine's
// other connections. "Stop" releases this card only (Managed off) and
// "Start" leaves a running NetworkManager as it is; the card goes back
// through HandCardOver (Managed on). So after the hand-over to this utility
// the next poll finds the service running and leaving the card (state 1),
// where a stopped service would give 0.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "driver/card_state.h"
#include "platform/device_tree.h"
#include "platform/network_manager_client.h"
#include "shell/zero_config.h"

namespace tessaly::shell {

class NetworkManagerService final : public ZeroConfigService {
 public:
  NetworkManagerService(platform::NetworkManager& manager, std::string interface)
      : manager_(manager), interface_(std::move(interface)) {}

  // kRunning while NetworkManager runs; nullopt (no service) otherwise.
  std::optional<ServiceState> QueryState() override;
  bool Stop() override;   // releases this card
  bool Start() override;  // nothing to start: NetworkManager runs or is not ours to start
  std::optional<bool> ManagesCard() override;
  bool HandCardOver() override;

 private:
  platform::NetworkManager& manager_;
  std::string interface_;
};

// NetworkManager on the system bus; nullptr where there is no system bus.
std::unique_ptr<platform::NetworkManager> ConnectSystemNetworkManager();

// The Linux interface a device entry stands for, when it is a wireless
// bridge's (its location names the interface); nullopt for any other card.
std::optional<std::string> BridgeInterfaceOf(const platform::DeviceEntry& entry);

// The competing service for whichever card is current: NetworkManager for a
// card that is a Linux wireless interface, the registry stand-in for any
// other (the simulated card). Where no system bus can be reached, a real
// interface has no competing service (state 0).
class CompetingServiceForCard final : public ZeroConfigService {
 public:
  using Connect = std::function<std::unique_ptr<platform::NetworkManager>()>;
  CompetingServiceForCard(ZeroConfigService& standIn, const platform::DeviceTree& devices,
                          const driver::CardState& card, Connect connect);

  std::optional<ServiceState> QueryState() override;
  bool Stop() override;
  bool Start() override;
  std::optional<bool> ManagesCard() override;
  bool HandCardOver() override;
  // Whether the current card is a real interface (NetworkManager's to manage).
  bool ForRealInterface();

 private:
  // nullptr: a real interface with no NetworkManager to be reached.
  ZeroConfigService* Current();

  ZeroConfigService& standIn_;
  const platform::DeviceTree& devices_;
  const driver::CardState& card_;
  Connect connect_;
  std::unique_ptr<platform::NetworkManager> manager_;
  bool connectTried_ = false;
  std::string devicePath_;  // the card the cached answer below is for
  std::optional<std::string> interface_;
  std::unique_ptr<NetworkManagerService> service_;
};

}  // namespace tessaly::shell
