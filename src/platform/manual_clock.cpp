#include "platform/manual_clock.h"

#include <algorithm>
#include <utility>

namespace tessaly::platform {
namespace {
// A zero period would fire forever within one Advance.
constexpr std::chrono::milliseconds kMinPeriod{1};
}  // namespace

TimerId ManualClock::Start(std::chrono::milliseconds period, TimerCallback callback) {
  const auto effective = std::max(period, kMinPeriod);
  const TimerId id = nextId_++;
  timers_[id] = Timer{effective, now_ + effective, std::move(callback)};
  return id;
}

void ManualClock::Stop(TimerId id) {
  timers_.erase(id);
}

void ManualClock::Advance(std::chrono::milliseconds by) {
  const auto target = now_ + std::max(by, std::chrono::milliseconds{0});
  for (;;) {
    // The earliest due timer; ids grow with start order, so the map order
    // breaks ties by start order.
    auto next = timers_.end();
    for (auto it = timers_.begin(); it != timers_.end(); ++it) {
      if (it->second.due > target) continue;
      if (next == timers_.end() || it->second.due < next->second.due) next = it;
    }
    if (next == timers_.end()) break;
    now_ = next->second.due;
    next->second.due += next->second.period;
    const TimerId id = next->first;
    // Copy: the callback may stop (erase) its own timer.
    TimerCallback callback = next->second.callback;
    callback(id);
  }
  now_ = target;
}

}  // namespace tessaly::platform
