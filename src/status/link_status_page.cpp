/*
 * Polls the card on a timer and turns its raw readings into the texts, level words and bars of the
 * Link Status page. Each tick shows noise first, then branches on the link state to ShowConnected
 * or ShowNoLink. Throughput and the smoothed percentages depend on values kept from earlier ticks,
 * so OnActivate takes the byte counts before it starts the timer. The free functions hold the
 * arithmetic and keep no state.
 */
#include "status/link_status_page.h"

#include <algorithm>
#include <array>
#include <chrono>

#include "driver/channel_plan.h"
#include "driver/oid_catalog.h"
#include "platform/hex_text.h"
#include "scanlist/signal.h"
#include "status/text_format.h"

namespace tessaly::status {
namespace {

using namespace link_ids;

namespace str = resources::str;
using resources::StringId;

// Label control → string.
constexpr std::array<std::pair<int, StringId>, 12> kLabels{{
    {1191, str::kStatusLabel},
    {1217, str::kExtraInfoLabel},
    {1192, str::kChannelLabel},
    {1193, str::kLinkSpeedLabel},
    {1209, str::kTxMbps},
    {1210, str::kRxMbps},
    {1194, str::kThroughputLabel},
    {1198, str::kTxKbps},
    {1197, str::kRxKbps},
    {1195, str::kLinkQualityLabel},
    {1196, str::kSignalStrengthLabel},
    {1213, str::kNoiseLevelLabel},
}};

constexpr std::array<int, 13> kValueTexts{kStatus,       kExtraInfo,    kChannel,     kTxRate,      kRxRate,
                                          kTxThroughput, kRxThroughput, kQualityWord, kQualityText, kSignalWord,
                                          kSignalText,   kNoiseWord,    kNoiseText};

// The limits are exclusive: 71 is good, 70 and 41 are normal, 40 is weak.
StringId LevelStringOf(int percent) {
  if (percent > 70) return str::kLevelGood;
  if (percent > 40) return str::kLevelNormal;
  return str::kLevelWeak;
}

// Here a higher percentage is worse. It takes the unclamped value from NoisePercent: -70 dBm gives
// 100 and reads as strong, -85 dBm gives 50 and still reads as low.
StringId NoiseLevelStringOf(std::int64_t percent) {
  if (percent > 90) return str::kNoiseStrong;
  if (percent > 50) return str::kNoiseNormal;
  return str::kNoiseLow;
}

// Progress bars run 0-100; a value outside would be ignored by the widget and
// leave a stale bar.
int BarValue(std::int64_t percent) {
  return static_cast<int>(std::clamp<std::int64_t>(percent, 0, 100));
}

}  // namespace

// The result runs from 10 to 100: a quality of 0 gives 10, 50 gives 60 + 10 = 70, and 75 or more
// gives 100. The 64-bit product cannot overflow for any 32-bit input.
int LinkQualityPercent(std::uint32_t channelQuality) {
  // Integer form of quality × 1.2 + 10 cut toward zero: exact, no rounding
  // surprises from 1.2 not being representable.
  const std::uint64_t q = static_cast<std::uint64_t>(channelQuality) * 12 / 10 + 10;
  return static_cast<int>(std::min<std::uint64_t>(q, 100));
}

// With 60 before and 71 now the result is 132 / 2 = 66. The first value passes unchanged, so a
// display starting from nothing is not pulled down to half.
int SmoothPercent(int previous, int current) {
  if (previous == 0) return current;
  // (previous + current) / 2 + 0.5, cut: the rounded mean.
  return (previous + current + 1) / 2;
}

double ThroughputKbps(std::uint32_t previous, std::uint32_t current) {
  // Unsigned subtraction is the difference modulo 2^32, so a counter that
  // wrapped between two readings still gives the bytes moved.
  const std::uint32_t moved = current - previous;
  // Bytes × 8 / 1000 / 2 seconds is bytes / 250: 25000 bytes in a tick are 100.0 kbit/s. The
  // divisor is tied to kRefreshPeriodMs and must change with it.
  return static_cast<double>(moved) / 250.0;
}

// For example -80 dBm gives 200 / 3 = 66. The result is not limited to 0-100: -101 dBm gives -3,
// which is why the bar goes through BarValue.
std::int64_t NoisePercent(std::int64_t noiseDbm) {
  return (noiseDbm + 100) * 10 / 3;
}

std::optional<StringId> NoLinkStringId(driver::LinkState state) {
  switch (state) {
    case driver::LinkState::kNotReady:
      return str::kCardNotReady;
    case driver::LinkState::kRfOff:
      return str::kRfOff;
    case driver::LinkState::kDisconnected:
      return str::kDisconnected;
    case driver::LinkState::kConnected:
      break;
  }
  return std::nullopt;
}

// -1 and 100 both read as full power, and 0 to 6 share one word; other values are printed as they
// are, so 50 becomes "50%".
std::string TxPowerText(std::int32_t txPower) {
  if (txPower == -1 || txPower == 100) return "100%";
  if (txPower >= 0 && txPower <= 6) return "Lowest";
  return Format("%d%%", txPower);
}

CLinkStatusPage::CLinkStatusPage(platform::ControlView& view, driver::OidChannel& channel,
                                 const driver::CardState& card, platform::TimerService& timers,
                                 resources::Language language)
    : view_(view), queries_(channel), card_(card), timers_(timers), language_(language) {}

CLinkStatusPage::~CLinkStatusPage() {
  // The timer callback captures this, so it must not outlive the page.
  timers_.Stop(timerId_);
}

void CLinkStatusPage::OnInitPage() {
  for (const auto& [control, string] : kLabels) view_.SetText(control, Str(string));
  view_.SetText(kDbmCheck, Str(str::kDbm));
  for (int control : kValueTexts) view_.SetText(control, "");
  for (int bar : {kQualityBar, kSignalBar, kNoiseBar}) view_.SetProgress(bar, 0);
}

void CLinkStatusPage::OnActivate() {
  const auto status = queries_.LinkStatus();
  // The baseline is replaced on each activation; otherwise the first refresh would count the bytes
  // moved while the page was in the background as one tick's traffic.
  haveByteBaseline_ = status.has_value();
  previousTxBytes_ = status ? status->txByteCount : 0;
  previousRxBytes_ = status ? status->rxByteCount : 0;
  // A repeated activation without OnDeactivate in between would otherwise lose the id of the
  // running timer and leave two of them ticking.
  timers_.Stop(timerId_);
  timerId_ = timers_.Start(std::chrono::milliseconds(kRefreshPeriodMs), [this](platform::TimerId) { OnTimer(); });
  // Filled at once: blank values for two seconds read as a fault.
  OnTimer();
}

void CLinkStatusPage::OnDeactivate() {
  timers_.Stop(timerId_);
  // IsPolling treats 0 as "no timer", so the id is cleared together with the stop.
  timerId_ = 0;
}

void CLinkStatusPage::OnTimer() {
  // Read once per tick, so noise and signal are shown in the same unit. A change of the check box
  // takes effect at the next refresh.
  const bool showDbm = view_.IsChecked(kDbmCheck);
  ShowNoise(showDbm);
  // Read before the branch because both link states show it. ShowConnected takes it by value and
  // appends to it before it is displayed.
  std::string extraInfo = ExtraInfoText();

  const driver::LinkState state = queries_.CurrentLinkState(card_.radioOn);
  if (state == driver::LinkState::kConnected) {
    ShowConnected(showDbm, std::move(extraInfo));
    return;
  }
  view_.SetText(kExtraInfo, extraInfo);
  ShowNoLink(state);
}

void CLinkStatusPage::ShowNoise(bool showDbm) {
  // 64-bit so that any raw reading, however absurd, stays defined.
  const std::int64_t dbm = static_cast<std::int64_t>(queries_.NoiseReading().value_or(0)) - driver::kNoiseOffsetDbm;
  const std::int64_t percent = NoisePercent(dbm);
  view_.SetText(kNoiseWord, Str(NoiseLevelStringOf(percent)));
  view_.SetProgress(kNoiseBar, BarValue(percent));
  view_.SetText(kNoiseText, showDbm ? Format("%lld dBm", static_cast<long long>(dbm))
                                    : Format("%lld%%", static_cast<long long>(percent)));
}

std::string CLinkStatusPage::ExtraInfoText() {
  const auto code = queries_.ExtraInfoCode();
  if (!code) return {};
  const auto id = driver::ExtraInfoStringId(*code);
  return id ? Str(*id) : std::string();
}

// Leaves the two level words alone, since ShowNoLink decides by state whether they are cleared.
void CLinkStatusPage::EmptyLinkValues() {
  for (int control : {kChannel, kTxRate, kRxRate, kTxThroughput, kRxThroughput, kQualityText, kSignalText}) {
    view_.SetText(control, "");
  }
  view_.SetProgress(kQualityBar, 0);
  view_.SetProgress(kSignalBar, 0);
}

void CLinkStatusPage::ShowNoLink(driver::LinkState state) {
  // OnTimer sends kConnected elsewhere, so the fallback covers only a value outside the
  // enumeration.
  view_.SetText(kStatus, Str(NoLinkStringId(state).value_or(str::kDisconnected)));
  // A card that did not answer keeps the level words of its last reading.
  if (state != driver::LinkState::kNotReady) {
    view_.SetText(kQualityWord, "");
    view_.SetText(kSignalWord, "");
  }
  EmptyLinkValues();
}

void CLinkStatusPage::ShowConnected(bool showDbm, std::string extraInfo) {
  const std::string ssid = queries_.Ssid().value_or(std::string());
  const driver::MacAddress bssid = queries_.Bssid().value_or(driver::MacAddress{});

  const std::uint32_t frequency = queries_.ChannelFrequencyKhz().value_or(0);
  // A frequency that maps to no channel leaves the control's text as it is.
  if (const auto channel = driver::ChannelOfFrequency(frequency)) {
    view_.SetText(kChannel, Format("%u <--> %u KHz", *channel, frequency));
  }

  const std::string txPower = TxPowerText(queries_.TxPower().value_or(0));

  const auto apAddress = queries_.ApIpAddress();
  // An all-zero address is treated like an absent one, and the brackets are left out.
  const bool haveAddress =
      apAddress && std::any_of(apAddress->begin(), apAddress->end(), [](std::uint8_t b) { return b != 0; });
  std::string status = ssid + " <--> " + platform::MacText(bssid);
  if (haveAddress) {
    const driver::Ipv4Address& ip = *apAddress;
    status += Format(" [%d.%d.%d.%d]", ip[0], ip[1], ip[2], ip[3]);
  }
  view_.SetText(kStatus, status);

  double rxRate = 1.0;
  // Both a failed reading and an index without a known rate fall back to 1.0.
  if (const auto rateIndex = queries_.RxRateIndex()) rxRate = driver::RxRateMbps(*rateIndex).value_or(1.0);
  view_.SetText(kRxRate, Format("%.1f", rxRate));

  const auto reading = queries_.LinkStatus();
  const driver::LinkStatusRecord link = reading.value_or(driver::LinkStatusRecord{});
  // The card's value counts half megabits: 22 is shown as "11.0".
  view_.SetText(kTxRate, Format("%.1f", link.txRate / 2.0));

  if (reading && haveByteBaseline_) {
    view_.SetText(kTxThroughput, Format("%.1f", ThroughputKbps(previousTxBytes_, link.txByteCount)));
    view_.SetText(kRxThroughput, Format("%.1f", ThroughputKbps(previousRxBytes_, link.rxByteCount)));
  } else {
    // No reading, or no earlier one to compare with: nothing measured.
    view_.SetText(kTxThroughput, "0.0");
    view_.SetText(kRxThroughput, "0.0");
  }
  // After a failed reading the next good one shows 0.0 and only sets a new baseline; measuring
  // resumes on the tick after it.
  haveByteBaseline_ = reading.has_value();
  if (reading) {
    previousTxBytes_ = link.txByteCount;
    previousRxBytes_ = link.rxByteCount;
  }

  // LinkQualityPercent never returns less than 10, so the smoothed value cannot fall back to 0 and
  // be mistaken for "none yet". It also stays within 100, so the bar needs no clamping.
  const int quality = SmoothPercent(previousQuality_, LinkQualityPercent(link.channelQuality));
  previousQuality_ = quality;
  view_.SetText(kQualityWord, Str(LevelStringOf(quality)));
  view_.SetText(kQualityText, Format("%d%%", quality));
  view_.SetProgress(kQualityBar, quality);

  const std::int32_t rssi = queries_.RssiDbm().value_or(0);
  const int signal = SmoothPercent(previousSignal_, scanlist::SignalPercent(rssi));
  previousSignal_ = signal;
  view_.SetText(kSignalWord, Str(LevelStringOf(signal)));
  // The dBm text is the raw reading of this tick, while the percentage, the word and the bar use
  // the smoothed value.
  view_.SetText(kSignalText, showDbm ? Format("%d dBm", rssi) : Format("%d%%", signal));
  view_.SetProgress(kSignalBar, BarValue(signal));

  // The temporary string lives until the end of the full expression, so c_str() stays valid while
  // Format runs.
  if (card_.wepError) extraInfo += Format(" -- %s ", Str(str::kWepError).c_str());
  extraInfo += Format(" [TxPower:%s]", txPower.c_str());
  view_.SetText(kExtraInfo, extraInfo);
}

}  // namespace tessaly::status
