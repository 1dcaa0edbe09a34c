#pragma once
// A timer service driven by hand, for tests: time moves only on Advance, and
// every timer due on the way fires in time order (ties by start order).
#include <chrono>
#include <map>

#include "platform/timer_service.h"

namespace tessaly::platform {

class ManualClock final : public TimerService {
 public:
  TimerId Start(std::chrono::milliseconds period, TimerCallback callback) override;
  void Stop(TimerId id) override;

  void Advance(std::chrono::milliseconds by);
  std::chrono::milliseconds Now() const { return now_; }
  bool IsActive(TimerId id) const { return timers_.count(id) != 0; }
  std::size_t ActiveCount() const { return timers_.size(); }

 private:
  struct Timer {
    std::chrono::milliseconds period;
    std::chrono::milliseconds due;
    TimerCallback callback;
  };
  std::chrono::milliseconds now_{0};
  TimerId nextId_ = 1;
  std::map<TimerId, Timer> timers_;
};

}  // namespace tessaly::platform
