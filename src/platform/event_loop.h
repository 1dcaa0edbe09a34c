#pragma once
// A small single-threaded main loop for the programs without Qt (tessalyctl,
// the simulated card): timers on the steady clock, run until asked to stop or
// until a condition holds.
#include <chrono>
#include <functional>
#include <map>

#include "platform/timer_service.h"

namespace tessaly::platform {

class EventLoop final : public TimerService {
 public:
  TimerId Start(std::chrono::milliseconds period, TimerCallback callback) override;
  void Stop(TimerId id) override;

  // Runs timers until `done` returns true or `limit` has passed; true when
  // `done`. `done` is asked at the start and after every callback, and must
  // change only through them: between timers the loop sleeps.
  bool RunUntil(const std::function<bool()>& done, std::chrono::milliseconds limit);
  // Runs for a fixed time.
  void RunFor(std::chrono::milliseconds duration);
  bool HasTimers() const { return !timers_.empty(); }

 private:
  using Clock = std::chrono::steady_clock;
  struct Timer {
    std::chrono::milliseconds period;
    Clock::time_point due;
    TimerCallback callback;
  };
  TimerId nextId_ = 1;
  std::map<TimerId, Timer> timers_;
};

}  // namespace tessaly::platform
