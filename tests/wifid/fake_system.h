#pragma once
// The interface side of the bridge as plain values: a fixed address, the
// counters and radio switches a test sets; each clearing of the addresses
// runs `onClear` (to see what else had happened by then) and is counted.
#include <functional>

#include "wifi/linux_interface.h"

namespace tessaly::wifi::testing {

class FakeSystem final : public SystemInterface {
 public:
  std::optional<Mac> Address() override { return Mac{0x02, 0, 0, 0, 0, 0x01}; }
  InterfaceCounters Counters() override { return counters; }
  std::optional<RadioSwitches> Radio() override { return radio; }
  bool SetSoftBlocked(bool blocked) override {
    radio.softBlocked = blocked;
    return true;
  }
  std::uint16_t DriverVersion() override { return 0x0601; }
  bool ClearAddresses() override {
    ++clears;
    if (onClear) onClear();
    return true;
  }

  InterfaceCounters counters;
  RadioSwitches radio;
  int clears = 0;
  std::function<void()> onClear;
};

}  // namespace tessaly::wifi::testing
