#pragma once
// Where the card-wide radio settings live and how they reach the card: the
// adapter key's values (read when the page opens, written by Apply), the
// driver writes of Apply in their order, and the software radio switch.
#include <cstdint>
#include <functional>
#include <string_view>

#include "advanced/advanced_rules.h"
#include "driver/card_state.h"
#include "driver/oid_channel.h"
#include "platform/registry.h"

namespace tessaly::advanced {

// The radio switch's value: "1" when switched off, "0" when on.
inline constexpr std::string_view kRadioValue = "Radio";
inline constexpr int kSetTries = 3;

// The values the page opens with: the initial ones, overwritten by every
// readable stored value. A mode the card cannot use reads as B/G mixed;
// while the card fixes the region, the card's region is taken. Stored
// positions that no list offers read as the list's first item.
AdvancedValues ReadStoredValues(platform::Registry& registry, const driver::CardState& card);

// The same after the wireless mode handling of opening: what the page shows.
AdvancedValues ValuesAtOpening(platform::Registry& registry, const driver::CardState& card);

struct CardAccess {
  platform::Registry& registry;
  driver::OidChannel& channel;
  driver::CardState& card;
};

// Apply from the values read off the controls: settles them, makes the mode
// the current one, stores them under the adapter key (a key that cannot be
// opened stores nothing) and sends them to the card, writing the wireless
// mode and the advanced configuration only when the card's differ. Returns
// the values as applied.
AdvancedValues ApplyAdvancedValues(AdvancedValues values, CardAccess access);

// Switches the software radio: sets it on the card (3 tries) and, once the
// card has taken it, makes RadioOn follow, brings the stored configuration
// back when it comes on (unless Zero Configuration manages the card) and,
// for an administrator, notes it under "Radio". A switch the card refuses on
// every try changes none of these. `reapplyConfiguration` is the activation
// with the adapter-wide settings; `switched` is told whether the card took
// the switch, possibly before this returns. Both, and what `access` refers
// to, must outlive the retries of the card's OID channel.
void SwitchRadio(bool on, CardAccess access, std::function<void()> reapplyConfiguration,
                 std::function<void(bool switched)> switched = {});

}  // namespace tessaly::advanced
