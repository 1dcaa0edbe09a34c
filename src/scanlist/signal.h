#pragma once
// The signal percentage shown everywhere in the utility (tray, link status,
// site survey) for a received signal strength in dBm.
#include <cstdint>

namespace tessaly::scanlist {

// 100 from -50 dBm up, 0 below -90 dBm, two linear pieces in between.
int SignalPercent(std::int32_t rssi);

}  // namespace tessaly::scanlist
