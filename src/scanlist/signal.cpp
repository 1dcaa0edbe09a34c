#include "scanlist/signal.h"

namespace tessaly::scanlist {

int SignalPercent(std::int32_t rssi) {
  // Integer arithmetic cut toward zero: the same results as the ×2.6 rule.
  if (rssi >= -50) return 100;
  if (rssi >= -80) return (rssi + 80) * 26 / 10 + 24;
  if (rssi >= -90) return (rssi + 90) * 26 / 10;
  return 0;
}

}  // namespace tessaly::scanlist
