/*
 * Flags a WEP error on the shared card state when fragments go out but no frame comes in between
 * two readings. Arm takes the baselines and starts a periodic timer, whose ticks reach the owner
 * through timerHandler_; Check then compares fresh counters with the saved ones.
 */
#include "shell/wep_error_check.h"

#include "driver/card_queries.h"

namespace tessaly::shell {

WepErrorCheck::WepErrorCheck(driver::OidChannel& channel, driver::CardState& card, platform::TimerService& timers)
    : channel_(channel), card_(card), timers_(timers) {}

WepErrorCheck::~WepErrorCheck() {
  // The timer's callback captures this, so it must not outlive the object.
  StopTimer();
}

void WepErrorCheck::Arm() {
  active_ = true;
  TakeBaselines();
  StartTimer();
}

void WepErrorCheck::StartTimer() {
  // Arming again replaces the running timer, so ticks never double.
  StopTimer();
  timerId_ = timers_.Start(kPeriod, [this](platform::TimerId) {
    if (timerHandler_) timerHandler_();
  });
}

void WepErrorCheck::StopTimer() {
  if (timerId_ == 0) return;
  timers_.Stop(timerId_);
  timerId_ = 0;
}

WepErrorCheck::Counters WepErrorCheck::ReadCounters() {
  // Failed queries read as zero counters.
  driver::CardQueries queries(channel_);
  Counters counters;
  counters.transmittedFragments = queries.Statistics().value_or(driver::StatisticsRecord{}).transmittedFragmentCount;
  counters.receivedFrames = queries.ReceivedFrames().value_or(0);
  return counters;
}

void WepErrorCheck::TakeBaselines() {
  const Counters counters = ReadCounters();
  savedTransmittedFragments_ = counters.transmittedFragments;
  savedReceivedFrames_ = counters.receivedFrames;
}

void WepErrorCheck::Check() {
  const Counters counters = ReadCounters();
  const auto sent = static_cast<std::int64_t>(counters.transmittedFragments - savedTransmittedFragments_);
  // With 100 sent and 40 received saved, a reading of 130 and 40 gives sent = 30, an error only if
  // 30 exceeds the limit.
  if (sent > kUnansweredFragmentLimit && counters.receivedFrames == savedReceivedFrames_) {
    card_.wepError = true;
  } else {
    // Traffic flows again after an error: the key was fixed elsewhere, so the
    // detector stands down until the next activation arms it.
    if (card_.wepError) active_ = false;
    card_.wepError = false;
  }
  // Baselines move on at each check.
  savedTransmittedFragments_ = counters.transmittedFragments;
  savedReceivedFrames_ = counters.receivedFrames;
}

}  // namespace tessaly::shell
