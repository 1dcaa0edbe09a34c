#pragma once
// Reading the supplicant's BSS table one "BSS" request at a time, as the
// scan list needs it: every entry that can be read, in table order, within
// bounds of count and time. An entry whose reply cannot be read (empty,
// FAIL, no answer, no id) is passed over and the walk goes on by id rather
// than end there and lose every later network.
#include <chrono>
#include <cstddef>
#include <functional>
#include <vector>

#include "wifi/scan_list.h"
#include "wifi/wpa_control.h"

namespace tessaly::wifi {

inline constexpr std::size_t kMaxScanEntries = 256;
// Requests one walk may make in all, skipped ids included.
inline constexpr std::size_t kMaxBssRequests = 4 * kMaxScanEntries;
// How long a walk goes on starting requests. With one reply's timeout
// (kWpaReplyTimeout) after that it stays within the time the utility allows
// the list query (driver::OidChannel::kBssListLimit), so a slow supplicant
// yields the entries read so far rather than no answer.
inline constexpr std::chrono::milliseconds kBssWalkBudget{7000};
// Ids tried past an unreadable reply when the supplicant cannot name its
// last entry ("BSS LAST").
inline constexpr long kMaxBssIdGap = 8;

using SteadyNow = std::function<std::chrono::steady_clock::time_point()>;

// BSS FIRST, then BSS NEXT-<id> of each entry read. On a reply that is not
// an entry: BSS LAST (once) tells whether the table is done; if not, the
// entry after the next id is asked for (BSS NEXT-<id+1>), skipping the one
// that could not be read. Entries without a BSSID or with elements that are
// not hex are passed over too.
std::vector<ScannedBss> WalkBssTable(WpaControl& wpa, const SteadyNow& now = std::chrono::steady_clock::now);

}  // namespace tessaly::wifi
