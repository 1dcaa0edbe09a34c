#pragma once
// The logic of the "Statistics" page: the driver's frame counters, refreshed
// every 2 seconds while the page is the active one, and a counter reset.
#include "driver/card_queries.h"
#include "driver/oid_channel.h"
#include "platform/control_view.h"
#include "platform/timer_service.h"
#include "resources/string_table.h"

namespace tessaly::status {

namespace statistics_ids {
inline constexpr int kTransmitted = 1074;
inline constexpr int kWithoutRetry = 1075;
inline constexpr int kAfterRetry = 1076;
inline constexpr int kAckFailures = 1083;
inline constexpr int kRtsSuccess = 1082;
inline constexpr int kRtsFailure = 1081;
inline constexpr int kReceived = 1080;
inline constexpr int kCrcErrors = 1079;
inline constexpr int kDropped = 1078;
inline constexpr int kDuplicates = 1077;
inline constexpr int kResetButton = 1084;
}  // namespace statistics_ids

class CStatisticPage {
 public:
  static constexpr int kRefreshPeriodMs = 2000;
  static constexpr int kResetTries = 3;

  CStatisticPage(platform::ControlView& view, driver::OidChannel& channel, platform::TimerService& timers,
                 resources::Language language);
  ~CStatisticPage();
  CStatisticPage(const CStatisticPage&) = delete;
  CStatisticPage& operator=(const CStatisticPage&) = delete;

  void OnInitPage();
  void OnActivate();
  void OnDeactivate();
  void OnTimer();
  // Button "Reset Counter".
  void OnResetCounters();

  bool IsPolling() const { return timerId_ != 0; }

 private:
  platform::ControlView& view_;
  driver::OidChannel& channel_;
  driver::CardQueries queries_;
  platform::TimerService& timers_;
  resources::Language language_;
  platform::TimerId timerId_ = 0;
};

}  // namespace tessaly::status
