#pragma once
// The WEP-error detector: with a static WEP key that does not match the
// network, the card associates and sends, but nothing ever comes back. The
// check compares the transmitted-fragment and received-frame counters with
// baselines taken when it was armed, every 10 seconds (timer 3).
//
// The command queue arms and disarms it; the tray controller owns it, drives
// the check from its poll while the link is up, and may route timer 3
// through its poll with SetTimerHandler.
#include <chrono>
#include <cstdint>
#include <functional>

#include "driver/card_state.h"
#include "driver/oid_channel.h"
#include "platform/timer_service.h"

namespace tessaly::shell {

class WepErrorCheck {
 public:
  static constexpr std::chrono::milliseconds kPeriod{10000};
  // More fragments than this sent without a single frame received is an error.
  static constexpr std::int64_t kUnansweredFragmentLimit = 10;

  WepErrorCheck(driver::OidChannel& channel, driver::CardState& card, platform::TimerService& timers);
  ~WepErrorCheck();
  WepErrorCheck(const WepErrorCheck&) = delete;
  WepErrorCheck& operator=(const WepErrorCheck&) = delete;

  // Called each time timer 3 fires; nothing by default.
  void SetTimerHandler(std::function<void()> handler) { timerHandler_ = std::move(handler); }

  bool IsActive() const { return active_; }
  // Active, new baselines, timer 3 started anew.
  void Arm();
  // Inactive; timer 3 is left as it is.
  void Disarm() { active_ = false; }

  void StartTimer();  // (re)starts timer 3
  void StopTimer();
  bool TimerRunning() const { return timerId_ != 0; }

  // Saves the current counters as the baselines.
  void TakeBaselines();
  // One check (the link is up, timer 3 fired, the check is active): sets or
  // clears WepError and moves the baselines to the current counters.
  void Check();

  std::uint64_t SavedTransmittedFragments() const { return savedTransmittedFragments_; }
  std::uint32_t SavedReceivedFrames() const { return savedReceivedFrames_; }

 private:
  struct Counters {
    std::uint64_t transmittedFragments = 0;
    std::uint32_t receivedFrames = 0;
  };
  Counters ReadCounters();

  driver::OidChannel& channel_;
  driver::CardState& card_;
  platform::TimerService& timers_;
  std::function<void()> timerHandler_;
  platform::TimerId timerId_ = 0;
  bool active_ = false;
  std::uint64_t savedTransmittedFragments_ = 0;
  std::uint32_t savedReceivedFrames_ = 0;
};

}  // namespace tessaly::shell
