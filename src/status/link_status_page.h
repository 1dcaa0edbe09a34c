#pragma once
// The logic of the "Link Status" page: every 2 seconds while the page is the
// active one, reads what the card reports about its link and shows it in the
// page's controls. It only reads; nothing is ever written to the card.
#include <cstdint>
#include <optional>
#include <string>

#include "driver/card_queries.h"
#include "driver/card_state.h"
#include "driver/oid_channel.h"
#include "platform/control_view.h"
#include "platform/timer_service.h"
#include "resources/string_table.h"

namespace tessaly::status {

namespace link_ids {
// Value controls.
inline constexpr int kStatus = 1041;
inline constexpr int kExtraInfo = 1048;
inline constexpr int kChannel = 1042;
inline constexpr int kTxRate = 1043;
inline constexpr int kRxRate = 1044;
inline constexpr int kTxThroughput = 1008;
inline constexpr int kRxThroughput = 1009;
inline constexpr int kQualityBar = 1010;
inline constexpr int kQualityWord = 1045;
inline constexpr int kQualityText = 1039;
inline constexpr int kSignalBar = 1012;
inline constexpr int kSignalWord = 1047;
inline constexpr int kSignalText = 1040;
inline constexpr int kNoiseBar = 1013;
inline constexpr int kNoiseWord = 1049;
inline constexpr int kNoiseText = 1046;
inline constexpr int kDbmCheck = 1106;
}  // namespace link_ids

// Pure helpers of the refresh, exposed for the tests and the tray.

// Link quality percent from the driver's channel quality: ×1.2 + 10, at most 100.
int LinkQualityPercent(std::uint32_t channelQuality);
// Rounded mean with the previous value; a previous value of 0 means "none yet".
int SmoothPercent(int previous, int current);
// Bytes moved between two readings of a wrapping 32-bit counter, in kbit/s
// over the 2-second tick.
double ThroughputKbps(std::uint32_t previous, std::uint32_t current);
// Noise percent from dBm: (dBm + 100) × 10 / 3, cut toward zero.
std::int64_t NoisePercent(std::int64_t noiseDbm);
// The status line of a card without a link ("NIC or driver not ready",
// "RF OFF", "Disconnected"); none for a connected one, whose line names the
// network.
std::optional<resources::StringId> NoLinkStringId(driver::LinkState state);
// "100%", "Lowest" or "<n>%" for the card's transmit power setting.
std::string TxPowerText(std::int32_t txPower);

class CLinkStatusPage {
 public:
  static constexpr int kRefreshPeriodMs = 2000;

  CLinkStatusPage(platform::ControlView& view, driver::OidChannel& channel, const driver::CardState& card,
                  platform::TimerService& timers, resources::Language language);
  ~CLinkStatusPage();
  CLinkStatusPage(const CLinkStatusPage&) = delete;
  CLinkStatusPage& operator=(const CLinkStatusPage&) = delete;

  // Label texts and empty values.
  void OnInitPage();
  // The page became the active page: take the byte-count baselines, start
  // the refresh timer and refresh once at once.
  void OnActivate();
  void OnDeactivate();
  // One refresh; the page timer calls it every 2 seconds.
  void OnTimer();

  bool IsPolling() const { return timerId_ != 0; }

 private:
  std::string Str(resources::StringId id) const { return resources::LoadString(id, language_); }
  void ShowNoise(bool showDbm);
  std::string ExtraInfoText();
  void ShowNoLink(driver::LinkState state);
  void ShowConnected(bool showDbm, std::string extraInfo);
  void EmptyLinkValues();

  platform::ControlView& view_;
  driver::CardQueries queries_;
  const driver::CardState& card_;
  platform::TimerService& timers_;
  resources::Language language_;

  int previousQuality_ = 0;
  int previousSignal_ = 0;
  std::uint32_t previousTxBytes_ = 0;
  std::uint32_t previousRxBytes_ = 0;
  // False when the last link status reading failed: a cleared record would
  // otherwise read as a counter jump of up to 4 GB.
  bool haveByteBaseline_ = false;
  platform::TimerId timerId_ = 0;
};

}  // namespace tessaly::status
