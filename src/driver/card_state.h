#pragma once
// One process-wide record of what is known about the system and the card,
// owned by the tray controller (or the command-line front end) and read by
// every part of the utility.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "driver/oid_catalog.h"

namespace tessaly::driver {

// Operating-system codes; Linux reports the most capable row.
enum OsVersion : std::int32_t {
  kOsUnknown = 0,
  kOsWin95 = 2,
  kOsWin98 = 3,
  kOsWin98Se = 4,
  kOsWinMe = 5,
  kOsNt4 = 6,
  kOsWin2000 = 7,
  kOsWinXp = 8,
  kOsWin2003 = 9,
  kOsLaterNt = 10,
};

// WPA2 is offered on Windows 2000 and XP only.
inline bool OffersWpa2(std::int32_t osVersionCode) {
  return osVersionCode == kOsWin2000 || osVersionCode == kOsWinXp;
}

enum ZeroConfigState : std::int32_t {
  kZeroConfigAbsent = 0,       // no Zero Configuration service
  kZeroConfigLeavesCard = 1,   // it runs but leaves the card to us
  kZeroConfigManagesCard = 2,  // it manages the card; we only watch
};

struct CardState {
  std::string devicePath;
  std::string adapterKeyPath;
  std::string adapterInstanceId;
  std::int32_t osVersionCode = kOsUnknown;
  bool isAdministrator = false;
  bool isUsbCard = false;
  bool supports11a = false;
  std::uint16_t driverVersion = 0;
  std::int32_t regionCode = 0;
  bool regionSettable = false;
  std::int32_t currentWirelessMode = 0;
  bool radioOn = false;
  std::int32_t zeroConfigState = kZeroConfigAbsent;
  bool wepError = false;
  bool scanPending = false;
  bool supplicantInUse = false;
  // The last scan result; zero-filled at start, written only by the queue.
  std::vector<std::uint8_t> bssListBuffer = std::vector<std::uint8_t>(kBssListBufferSize, 0);
};

}  // namespace tessaly::driver
