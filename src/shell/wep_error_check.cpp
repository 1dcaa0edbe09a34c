#include "shell/wep_error_check.h"

#include <array>

#include "driver/oid_catalog.h"
#include "platform/byte_order.h"

namespace tessaly::shell {

WepErrorCheck::WepErrorCheck(driver::OidChannel& channel, driver::CardState& card, platform::TimerService& timers)
    : channel_(channel), card_(card), timers_(timers) {}

WepErrorCheck::~WepErrorCheck() {
  StopTimer();
}

void WepErrorCheck::Arm() {
  active_ = true;
  TakeBaselines();
  StartTimer();
}

void WepErrorCheck::StartTimer() {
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
  // Failed queries leave the cleared buffers, so the counters read as zero.
  std::array<std::uint8_t, driver::kStatisticsRecordSize> statistics{};
  channel_.Query(driver::OID_802_11_STATISTICS, statistics);
  std::array<std::uint8_t, 4> received{};
  channel_.Query(driver::OID_GEN_RCV_OK, received);
  Counters counters;
  counters.transmittedFragments = driver::DecodeStatistics(statistics).transmittedFragmentCount;
  counters.receivedFrames = ReadU32Le(received, 0);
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
  if (sent > kUnansweredFragmentLimit && counters.receivedFrames == savedReceivedFrames_) {
    card_.wepError = true;
  } else {
    // Traffic flows again after an error: the key was fixed elsewhere, so the
    // detector stands down until the next activation arms it.
    if (card_.wepError) active_ = false;
    card_.wepError = false;
  }
  savedTransmittedFragments_ = counters.transmittedFragments;
  savedReceivedFrames_ = counters.receivedFrames;
}

}  // namespace tessaly::shell
