/*
 * Shows the driver's frame counters in the page's value fields. OnInitPage writes the labels and
 * blanks the values, and has to run before the other calls so that their output is not wiped
 * again. Between OnActivate and OnDeactivate a timer calls OnTimer, which queries the driver and
 * rewrites every value as text. timerId_ links these calls: it is 0 while no timer runs.
 */
#include "status/statistic_page.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <utility>

#include "driver/oid_catalog.h"
#include "status/text_format.h"

namespace tessaly::status {
namespace {

using namespace statistics_ids;

namespace str = resources::str;

// Group boxes, button and labels → string.
constexpr std::array<std::pair<int, resources::StringId>, 13> kLabels{{
    {1179, str::kTransmitStatistics},
    {1186, str::kReceiveStatistics},
    {kResetButton, str::kResetCounter},
    {1180, str::kFramesTransmitted},
    {1181, str::kFramesTransmittedWithoutRetry},
    {1182, str::kFramesTransmittedAfterRetry},
    {1183, str::kFramesFailedAck},
    {1184, str::kRtsFramesReceivedCts},
    {1185, str::kRtsFramesFailedCts},
    {1187, str::kFramesReceived},
    {1188, str::kFramesReceivedCrcError},
    {1189, str::kFramesDroppedOutOfResource},
    {1190, str::kDuplicateFramesReceived},
}};

// The fields blanked by OnInitPage and set to 0 by a reset; a new counter field has to be listed
// here to take part in both.
constexpr std::array<int, 10> kValues{kTransmitted, kWithoutRetry, kAfterRetry, kAckFailures, kRtsSuccess,
                                      kRtsFailure,  kReceived,     kCrcErrors,  kDropped,     kDuplicates};

// The 802.11 counters are shown signed, as the driver interface defines them.
std::string Signed(std::uint64_t counter) {
  // The bits are kept and read as signed: 5 frames minus 7 retries wraps to 2^64 - 2 and shows as
  // -2.
  return Format("%lld", static_cast<long long>(static_cast<std::int64_t>(counter)));
}

// A refused query shows 0.
std::string CounterText(std::optional<std::uint32_t> counter) {
  return Format("%u", counter.value_or(0));
}

}  // namespace

CStatisticPage::CStatisticPage(platform::ControlView& view, driver::OidChannel& channel, platform::TimerService& timers,
                               resources::Language language)
    : view_(view), channel_(channel), queries_(channel), timers_(timers), language_(language) {}

CStatisticPage::~CStatisticPage() {
  // The timer's callback holds this object's address, so it must not outlive the page.
  timers_.Stop(timerId_);
}

void CStatisticPage::OnInitPage() {
  for (const auto& [control, string] : kLabels) view_.SetText(control, resources::LoadString(string, language_));
  for (int control : kValues) view_.SetText(control, "");
}

void CStatisticPage::OnActivate() {
  // A second activation without a deactivation between them would otherwise leave two timers
  // running, with the id of the first one lost.
  timers_.Stop(timerId_);
  timerId_ = timers_.Start(std::chrono::milliseconds(kRefreshPeriodMs), [this](platform::TimerId) { OnTimer(); });
}

void CStatisticPage::OnDeactivate() {
  timers_.Stop(timerId_);
  // Makes IsPolling answer false and keeps a later Stop from using the old id.
  timerId_ = 0;
}

void CStatisticPage::OnTimer() {
  // A refused query shows zeros.
  const auto stats = queries_.Statistics().value_or(driver::StatisticsRecord{});

  view_.SetText(kTransmitted, Signed(stats.transmittedFragmentCount));
  // Computed in 64 bits; more retries than frames shows as a negative count.
  view_.SetText(kWithoutRetry, Signed(stats.transmittedFragmentCount - stats.retryCount));
  view_.SetText(kAfterRetry, Signed(stats.retryCount));
  view_.SetText(kAckFailures, Signed(stats.failedCount));
  view_.SetText(kRtsSuccess, Signed(stats.rtsSuccessCount));
  view_.SetText(kRtsFailure, Signed(stats.rtsFailureCount));
  view_.SetText(kCrcErrors, Signed(stats.fcsErrorCount));
  view_.SetText(kDuplicates, Signed(stats.frameDuplicateCount));

  // These two are not part of the statistics record; each is a query of its own and can be refused
  // on its own.
  view_.SetText(kReceived, CounterText(queries_.ReceivedFrames()));
  view_.SetText(kDropped, CounterText(queries_.DroppedFrames()));
}

void CStatisticPage::OnResetCounters() {
  // Written before the driver is asked, so the zeros appear even if the reset is refused.
  for (int control : kValues) view_.SetText(control, "0");
  // A refusal is retried by the channel and otherwise ignored: the next
  // refresh shows whatever the driver then reports.
  channel_.Set(driver::OID_CARD_RESET_COUNTERS, {}, kResetTries);
}

}  // namespace tessaly::status
