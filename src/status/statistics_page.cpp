/*
 * Shows the driver's frame counters, reading each answer as raw bytes from the channel and
 * decoding it here. OnInitPage fills the labels and blanks the values; OnActivate starts the timer
 * that calls OnTimer until OnDeactivate or the destructor stops it. The reset button's handler
 * writes zeros and asks the driver to clear its counters. timerId_ is 0 while no timer runs.
 */
#include "status/statistics_page.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <utility>

#include "driver/oid_catalog.h"
#include "platform/byte_order.h"
#include "status/text_format.h"

namespace tessaly::status {
namespace {

using namespace statistics_ids;

// Group boxes, button and labels → string.
constexpr std::array<std::pair<int, int>, 13> kLabels{{
    {1179, 26},
    {1186, 33},
    {kResetButton, 38},
    {1180, 27},
    {1181, 28},
    {1182, 29},
    {1183, 30},
    {1184, 31},
    {1185, 32},
    {1187, 34},
    {1188, 35},
    {1189, 36},
    {1190, 37},
}};

// Shared by OnInitPage and OnResetCounters, so both touch the same set of fields.
constexpr std::array<int, 10> kValues{kTransmitted, kWithoutRetry, kAfterRetry, kAckFailures, kRtsSuccess,
                                      kRtsFailure,  kReceived,     kCrcErrors,  kDropped,     kDuplicates};

// The 802.11 counters are shown signed, as the driver interface defines them.
std::string Signed(std::uint64_t counter) {
  // A counter with the top bit set comes out negative: 2^64 - 1 is shown as -1.
  return Format("%lld", static_cast<long long>(static_cast<std::int64_t>(counter)));
}

// The buffer starts at zero and the result of the query is not looked at, so a query that writes
// nothing gives "0". The bytes are read lowest first: 2C 01 00 00 becomes 300.
std::string QueryU32Text(driver::OidChannel& channel, std::uint32_t oid) {
  std::array<std::uint8_t, 4> value{};
  channel.Query(oid, value);
  return Format("%u", ReadU32Le(value, 0));
}

}  // namespace

CStatisticPage::CStatisticPage(platform::ControlView& view, driver::OidChannel& channel, platform::TimerService& timers,
                               resources::Language language)
    : view_(view), channel_(channel), timers_(timers), language_(language) {}

CStatisticPage::~CStatisticPage() {
  // The callback captured this object, so the timer has to end with it.
  timers_.Stop(timerId_);
}

void CStatisticPage::OnInitPage() {
  for (const auto& [control, string] : kLabels) view_.SetText(control, resources::LoadString(string, language_));
  for (int control : kValues) view_.SetText(control, "");
}

void CStatisticPage::OnActivate() {
  // Ends a timer left from an earlier activation before its id is overwritten; otherwise nothing
  // could stop it any more.
  timers_.Stop(timerId_);
  timerId_ = timers_.Start(std::chrono::milliseconds(kRefreshPeriodMs), [this](platform::TimerId) { OnTimer(); });
}

void CStatisticPage::OnDeactivate() {
  timers_.Stop(timerId_);
  // IsPolling tests this id, so it has to go back to 0 with the timer.
  timerId_ = 0;
}

void CStatisticPage::OnTimer() {
  // Cleared first: a refused query shows zeros.
  std::array<std::uint8_t, driver::kStatisticsRecordSize> record{};
  channel_.Query(driver::OID_802_11_STATISTICS, record);
  // Decoding runs whether or not the query succeeded; the cleared record then decodes to zeros.
  const auto stats = driver::DecodeStatistics(record);

  view_.SetText(kTransmitted, Signed(stats.transmittedFragmentCount));
  // Computed in 64 bits; more retries than frames shows as a negative count.
  view_.SetText(kWithoutRetry, Signed(stats.transmittedFragmentCount - stats.retryCount));
  view_.SetText(kAfterRetry, Signed(stats.retryCount));
  view_.SetText(kAckFailures, Signed(stats.failedCount));
  view_.SetText(kRtsSuccess, Signed(stats.rtsSuccessCount));
  view_.SetText(kRtsFailure, Signed(stats.rtsFailureCount));
  view_.SetText(kCrcErrors, Signed(stats.fcsErrorCount));
  view_.SetText(kDuplicates, Signed(stats.frameDuplicateCount));

  view_.SetText(kReceived, QueryU32Text(channel_, driver::OID_GEN_RCV_OK));
  view_.SetText(kDropped, QueryU32Text(channel_, driver::OID_GEN_RCV_NO_BUFFER));
}

void CStatisticPage::OnResetCounters() {
  // The fields change at once, without waiting for the driver or for the next tick.
  for (int control : kValues) view_.SetText(control, "0");
  // A refusal is retried by the channel and otherwise ignored: the next
  // refresh shows whatever the driver then reports.
  channel_.Set(driver::OID_CARD_RESET_COUNTERS, {}, kResetTries);
}

}  // namespace tessaly::status
