#pragma once
// Waiting for the result of a scan a command asked for. The queue fetches
// the list 2100 ms after the scan, as the tray does, but a real radio's full
// scan takes about 4 s: until then the card still gives the list it had
// before the scan (empty on a cold radio). So while the list is empty or the
// one from before the scan, it is fetched again every kStep, until it
// changes or kLimit has passed since the scan was asked. Each new scan
// changes every entry (the access points' timestamps move on), so an
// unchanged list is never the new one.
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "driver/oid_channel.h"
#include "platform/event_loop.h"

namespace tessaly::cli {

struct ScanWaitLimits {
  static constexpr std::chrono::milliseconds kStep{250};
  static constexpr std::chrono::milliseconds kLimit{10000};
  std::chrono::milliseconds step = kStep;
  std::chrono::milliseconds limit = kLimit;  // from the scan request on
};

enum class ScanListState {
  kNew,        // the list changed since the scan was asked
  kUnchanged,  // still the list from before the scan when the wait ended
  kEmpty,      // nothing heard when the wait ended
  kRadioOff,   // nothing heard, and nothing will be: the radio is off
};

// Whether two BSS list buffers hold the same entries.
bool SameBssList(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b);
bool BssListEmpty(const std::vector<std::uint8_t>& list);

// Fetches the card's BSS list into `list` (kept whole when the query fails).
bool FetchBssList(driver::OidChannel& channel, std::vector<std::uint8_t>& list);

// Waits, as above, for `list` (the queue's fetch) to differ from `before`.
// `elapsed` is how long ago the scan was asked. With the radio off (by
// software or by its switch) nothing will come, so it does not wait.
ScanListState AwaitScanList(driver::OidChannel& channel, platform::EventLoop& loop, std::vector<std::uint8_t>& list,
                            const std::vector<std::uint8_t>& before, bool radioOn, std::chrono::milliseconds elapsed,
                            ScanWaitLimits limits = {});

// A list the command line saw a scan deliver, remembered (under the system
// root's run/ folder) so that a connect soon after need not scan again.
// `now` is a clock that counts across processes (CLOCK_BOOTTIME).
std::chrono::milliseconds BootClockNow();
void RememberScanList(const std::string& file, const std::vector<std::uint8_t>& list, std::chrono::milliseconds now);
// Whether `list` is the one remembered, delivered less than `bound` ago.
bool IsRecentScanList(const std::string& file, const std::vector<std::uint8_t>& list, std::chrono::milliseconds now,
                      std::chrono::milliseconds bound);

}  // namespace tessaly::cli
