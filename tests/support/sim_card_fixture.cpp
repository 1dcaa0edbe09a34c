/*
 * Brings the card up in order, where each failed ASSERT returns from StartCard at once, so no
 * later step runs without a process, a device path or a key.
 */
#include "support/sim_card_fixture.h"

#include "support/sim_programs.h"

namespace tessaly::testing {

void SimCardFixture::StartCard(const std::vector<std::string>& args) {
  SimCard card = StartSimCard(args);
  card_ = std::move(card.process);
  devicePath_ = card.devicePath;
  ASSERT_TRUE(card_) << "tessaly-simcard did not start";
  ASSERT_FALSE(devicePath_.empty()) << "no device line";
  adapterKey_ = SimCardAdapterKey();
  ASSERT_FALSE(adapterKey_.empty()) << "the card is not in the device tree";
  registry_ = platform::OpenSystemRegistry();
  ASSERT_TRUE(registry_);
}

}  // namespace tessaly::testing
