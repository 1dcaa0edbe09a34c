#include "platform/event_loop.h"

#include <algorithm>
#include <thread>
#include <utility>

namespace tessaly::platform {
namespace {
constexpr std::chrono::milliseconds kMinPeriod{1};
}  // namespace

TimerId EventLoop::Start(std::chrono::milliseconds period, TimerCallback callback) {
  const auto effective = std::max(period, kMinPeriod);
  const TimerId id = nextId_++;
  timers_[id] = Timer{effective, Clock::now() + effective, std::move(callback)};
  return id;
}

void EventLoop::Stop(TimerId id) {
  timers_.erase(id);
}

bool EventLoop::RunUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  const auto deadline = Clock::now() + limit;
  for (;;) {
    if (done && done()) return true;
    const auto now = Clock::now();
    if (now >= deadline) return false;

    auto next = timers_.end();
    for (auto it = timers_.begin(); it != timers_.end(); ++it) {
      if (next == timers_.end() || it->second.due < next->second.due) next = it;
    }
    if (next != timers_.end() && next->second.due <= now) {
      // A timer that fell far behind (a long callback) resumes its rhythm
      // instead of firing a burst of catch-up calls.
      next->second.due += next->second.period;
      if (next->second.due <= now) next->second.due = now + next->second.period;
      const TimerId id = next->first;
      TimerCallback callback = next->second.callback;  // may stop itself
      callback(id);
      continue;
    }
    // Only a callback changes what `done` answers: the loop sleeps until
    // the next timer, not on a clock of its own.
    auto wake = deadline;
    if (next != timers_.end()) wake = std::min(wake, next->second.due);
    std::this_thread::sleep_until(wake);
  }
}

void EventLoop::RunFor(std::chrono::milliseconds duration) {
  RunUntil(nullptr, duration);
}

}  // namespace tessaly::platform
