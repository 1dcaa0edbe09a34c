#pragma once
// Periodic timers delivered on the owner's main loop. Ids are unique for the
// life of the service and never 0. A callback may start and stop timers,
// including its own.
#include <chrono>
#include <cstdint>
#include <functional>

namespace tessaly::platform {

using TimerId = std::uint32_t;
using TimerCallback = std::function<void(TimerId)>;

class TimerService {
 public:
  virtual ~TimerService() = default;
  virtual TimerId Start(std::chrono::milliseconds period, TimerCallback callback) = 0;
  // Stopping an unknown or already stopped id does nothing.
  virtual void Stop(TimerId id) = 0;
};

}  // namespace tessaly::platform
