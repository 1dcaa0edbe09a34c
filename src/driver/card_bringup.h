#pragma once
// What a front end without windows needs before it can talk to a card: the
// system and rights probes (once), discovery, and the probes run when a card
// is brought into service. Fills the `CardState` and points the `OidChannel`
// at the chosen card.
#include <functional>

#include "driver/adapter_discovery.h"
#include "driver/card_state.h"
#include "driver/oid_channel.h"
#include "platform/device_transport.h"
#include "platform/device_tree.h"
#include "platform/registry.h"

namespace tessaly::driver {

struct BringupServices {
  SystemProbe& system;
  RightsProbe& rights;
  const platform::DeviceTree& devices;
  platform::Registry& registry;
  platform::DeviceTransport& transport;
  CardChooser& chooser;
};

class CardBringup {
 public:
  CardBringup(BringupServices services, OidChannel& channel);

  // Passed on to discovery: true while the chooser is shown.
  void SetBusyHook(std::function<void(bool busy)> hook) { discovery_.SetBusyHook(std::move(hook)); }

  // Runs the system probes on the first call, then discovery and, when a
  // card is found, the 5 GHz, driver-version and channel-plan probes. True
  // when a card is in service. Without a card the device path of both the
  // record and the channel is empty, so nothing reaches a stale card.
  bool BringUp(CardState& card);

 private:
  BringupServices services_;
  OidChannel& channel_;
  AdapterDiscovery discovery_;
  bool systemProbed_ = false;
};

}  // namespace tessaly::driver
