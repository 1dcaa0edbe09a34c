/*
 * Brings a card into service by running the start-up probes, discovery and card probes in the
 * order their shared CardState needs.
 */
#include "driver/card_bringup.h"

namespace tessaly::driver {

CardBringup::CardBringup(BringupServices services, OidChannel& channel)
    : services_(services),
      channel_(channel),
      discovery_(services.devices, services.registry, services.transport, services.chooser) {}

bool CardBringup::BringUp(CardState& card) {
  if (!systemProbed_) {
    ProbeOperatingSystem(card, services_.system);
    ProbeAdministrator(card, services_.rights);
    // Set whatever the probes found, so a failed one is not repeated on later calls.
    systemProbed_ = true;
  }

  // A rediscovery starts without a key, so a failed one leaves none behind.
  card.adapterKeyPath.clear();
  if (!discovery_.DiscoverAdapter(card)) {
    card.devicePath.clear();
    channel_.SetDevicePath({});
    return false;
  }

  // The channel has to point at the new card before the probes query it.
  channel_.SetDevicePath(card.devicePath);
  Probe11a(card, channel_);
  ProbeDriverVersion(card, channel_);
  RefreshChannelPlan(card, channel_, services_.registry);
  return true;
}

}  // namespace tessaly::driver
