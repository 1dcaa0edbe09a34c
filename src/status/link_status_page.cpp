#include "status/link_status_page.h"

#include <algorithm>
#include <array>
#include <chrono>

#include "driver/oid_catalog.h"
#include "platform/byte_order.h"
#include "status/text_format.h"
#include "survey/bss_list.h"

namespace tessaly::status {
namespace {

using namespace link_ids;

// String numbers.
constexpr int kStrExtraInfoLabel = 5;
constexpr int kStrQualityLabel = 6;
constexpr int kStrRxKbps = 7;
constexpr int kStrThroughputLabel = 9;
constexpr int kStrTxKbps = 10;
constexpr int kStrLinkSpeedLabel = 11;
constexpr int kStrStatusLabel = 12;
constexpr int kStrGood = 50;
constexpr int kStrNormal = 51;
constexpr int kStrWeak = 52;
constexpr int kStrSignalLabel = 55;
constexpr int kStrTxMbps = 59;
constexpr int kStrRxMbps = 60;
constexpr int kStrChannelLabel = 61;
constexpr int kStrDisconnected = 104;
constexpr int kStrRfOff = 105;
constexpr int kStrDbm = 173;
constexpr int kStrNotReady = 176;
constexpr int kStrNoiseLabel = 251;
constexpr int kStrNoiseStrong = 290;
constexpr int kStrNoiseNormal = 291;
constexpr int kStrNoiseLow = 292;
constexpr int kStrWepError = 311;

// Label control → string.
constexpr std::array<std::pair<int, int>, 12> kLabels{{
    {1191, kStrStatusLabel},
    {1217, kStrExtraInfoLabel},
    {1192, kStrChannelLabel},
    {1193, kStrLinkSpeedLabel},
    {1209, kStrTxMbps},
    {1210, kStrRxMbps},
    {1194, kStrThroughputLabel},
    {1198, kStrTxKbps},
    {1197, kStrRxKbps},
    {1195, kStrQualityLabel},
    {1196, kStrSignalLabel},
    {1213, kStrNoiseLabel},
}};

constexpr std::array<int, 13> kValueTexts{kStatus,       kExtraInfo,    kChannel,     kTxRate,      kRxRate,
                                          kTxThroughput, kRxThroughput, kQualityWord, kQualityText, kSignalWord,
                                          kSignalText,   kNoiseWord,    kNoiseText};

int LevelStringOf(int percent) {
  if (percent > 70) return kStrGood;
  if (percent > 40) return kStrNormal;
  return kStrWeak;
}

int NoiseLevelStringOf(std::int64_t percent) {
  if (percent > 90) return kStrNoiseStrong;
  if (percent > 50) return kStrNoiseNormal;
  return kStrNoiseLow;
}

// Progress bars run 0-100; a value outside would be ignored by the widget and
// leave a stale bar.
int BarValue(std::int64_t percent) {
  return static_cast<int>(std::clamp<std::int64_t>(percent, 0, 100));
}

std::string MacText(const std::array<std::uint8_t, 6>& mac) {
  return Format("%02X-%02X-%02X-%02X-%02X-%02X", mac[0], mac[1], mac[2], mac[3], mac[4], mac[5]);
}

}  // namespace

int LinkQualityPercent(std::uint32_t channelQuality) {
  // Integer form of quality × 1.2 + 10 cut toward zero: exact, no rounding
  // surprises from 1.2 not being representable.
  const std::uint64_t q = static_cast<std::uint64_t>(channelQuality) * 12 / 10 + 10;
  return static_cast<int>(std::min<std::uint64_t>(q, 100));
}

int SmoothPercent(int previous, int current) {
  if (previous == 0) return current;
  // (previous + current) / 2 + 0.5, cut: the rounded mean.
  return (previous + current + 1) / 2;
}

double ThroughputKbps(std::uint32_t previous, std::uint32_t current) {
  // Unsigned subtraction is the difference modulo 2^32, so a counter that
  // wrapped between two readings still gives the bytes moved.
  const std::uint32_t moved = current - previous;
  return static_cast<double>(moved) / 250.0;
}

std::int64_t NoisePercent(std::int64_t noiseDbm) {
  return (noiseDbm + 100) * 10 / 3;
}

std::string TxPowerText(std::int32_t txPower) {
  if (txPower == -1 || txPower == 100) return "100%";
  if (txPower >= 0 && txPower <= 6) return "Lowest";
  return Format("%d%%", txPower);
}

CLinkStatusPage::CLinkStatusPage(platform::ControlView& view, driver::OidChannel& channel,
                                 const driver::CardState& card, platform::TimerService& timers,
                                 resources::Language language)
    : view_(view), channel_(channel), card_(card), timers_(timers), language_(language) {}

CLinkStatusPage::~CLinkStatusPage() {
  timers_.Stop(timerId_);
}

void CLinkStatusPage::OnInitPage() {
  for (const auto& [control, string] : kLabels) view_.SetText(control, Str(string));
  view_.SetText(kDbmCheck, Str(kStrDbm));
  for (int control : kValueTexts) view_.SetText(control, "");
  for (int bar : {kQualityBar, kSignalBar, kNoiseBar}) view_.SetProgress(bar, 0);
}

void CLinkStatusPage::OnActivate() {
  std::array<std::uint8_t, driver::kLinkStatusRecordSize> record{};
  haveByteBaseline_ = channel_.Query(driver::OID_CARD_LINK_STATUS, record);
  const auto status = driver::DecodeLinkStatus(record);
  previousTxBytes_ = status.txByteCount;
  previousRxBytes_ = status.rxByteCount;
  timers_.Stop(timerId_);
  timerId_ = timers_.Start(std::chrono::milliseconds(kRefreshPeriodMs), [this](platform::TimerId) { OnTimer(); });
}

void CLinkStatusPage::OnDeactivate() {
  timers_.Stop(timerId_);
  timerId_ = 0;
}

void CLinkStatusPage::OnTimer() {
  const bool showDbm = view_.IsChecked(kDbmCheck);
  ShowNoise(showDbm);
  std::string extraInfo = ExtraInfoText();

  std::array<std::uint8_t, 4> connect{};
  WriteU32Le(connect, 0, driver::kMediaDisconnected);
  if (!channel_.Query(driver::OID_GEN_MEDIA_CONNECT_STATUS, connect)) {
    view_.SetText(kExtraInfo, extraInfo);
    ShowNotReady();
    return;
  }
  if (ReadU32Le(connect, 0) != driver::kMediaConnected) {
    view_.SetText(kExtraInfo, extraInfo);
    ShowDisconnected();
    return;
  }
  ShowConnected(showDbm, std::move(extraInfo));
}

void CLinkStatusPage::ShowNoise(bool showDbm) {
  std::array<std::uint8_t, 4> raw{};
  channel_.Query(driver::OID_CARD_NOISE_LEVEL, raw);
  // 64-bit so that any raw reading, however absurd, stays defined.
  const std::int64_t dbm = static_cast<std::int64_t>(ReadU32Le(raw, 0)) - driver::kNoiseOffsetDbm;
  const std::int64_t percent = NoisePercent(dbm);
  view_.SetText(kNoiseWord, Str(NoiseLevelStringOf(percent)));
  view_.SetProgress(kNoiseBar, BarValue(percent));
  view_.SetText(kNoiseText, showDbm ? Format("%lld dBm", static_cast<long long>(dbm))
                                    : Format("%lld%%", static_cast<long long>(percent)));
}

std::string CLinkStatusPage::ExtraInfoText() {
  std::array<std::uint8_t, 4> code{};
  if (!channel_.Query(driver::OID_CARD_EXTRA_INFO, code)) return {};
  const auto id = driver::ExtraInfoStringId(ReadU32Le(code, 0));
  return id ? Str(*id) : std::string();
}

void CLinkStatusPage::EmptyLinkValues() {
  for (int control : {kChannel, kTxRate, kRxRate, kTxThroughput, kRxThroughput, kQualityText, kSignalText}) {
    view_.SetText(control, "");
  }
  view_.SetProgress(kQualityBar, 0);
  view_.SetProgress(kSignalBar, 0);
}

void CLinkStatusPage::ShowNotReady() {
  view_.SetText(kStatus, Str(kStrNotReady));
  // The level words keep their last text here.
  EmptyLinkValues();
}

void CLinkStatusPage::ShowDisconnected() {
  int text = kStrRfOff;
  if (card_.radioOn) {
    std::array<std::uint8_t, driver::kAdvancedConfigRecordSize> record{};
    channel_.Query(driver::OID_CARD_ADVANCED_CONFIG, record);
    if (driver::DecodeAdvancedConfig(record).hardwareRadio != 0) text = kStrDisconnected;
  }
  view_.SetText(kStatus, Str(text));
  view_.SetText(kQualityWord, "");
  view_.SetText(kSignalWord, "");
  EmptyLinkValues();
}

void CLinkStatusPage::ShowConnected(bool showDbm, std::string extraInfo) {
  std::array<std::uint8_t, driver::kSsidRecordSize> ssidRecord{};
  channel_.Query(driver::OID_802_11_SSID, ssidRecord);
  const std::string ssid = driver::SsidText(driver::DecodeSsid(ssidRecord));
  std::array<std::uint8_t, 6> bssid{};
  channel_.Query(driver::OID_802_11_BSSID, bssid);

  std::array<std::uint8_t, driver::kConfigurationRecordSize> configuration{};
  channel_.Query(driver::OID_802_11_CONFIGURATION, configuration);
  const std::uint32_t frequency = driver::DecodeConfiguration(configuration).dsConfigKhz;
  if (const auto channel = survey::ChannelOfFrequency(frequency)) {
    view_.SetText(kChannel, Format("%u <--> %u KHz", *channel, frequency));
  }

  std::array<std::uint8_t, 4> power{};
  channel_.Query(driver::OID_CARD_TX_POWER, power);
  const std::string txPower = TxPowerText(ReadI32Le(power, 0));

  std::array<std::uint8_t, 4> apAddress{};
  const bool haveAddress = channel_.Query(driver::OID_CARD_AP_IP_ADDRESS, apAddress) &&
                           std::any_of(apAddress.begin(), apAddress.end(), [](std::uint8_t b) { return b != 0; });
  std::string status = ssid + " <--> " + MacText(bssid);
  if (haveAddress) status += Format(" [%d.%d.%d.%d]", apAddress[0], apAddress[1], apAddress[2], apAddress[3]);
  view_.SetText(kStatus, status);

  std::array<std::uint8_t, 4> rateIndex{};
  double rxRate = 1.0;
  if (channel_.Query(driver::OID_CARD_RX_RATE_INDEX, rateIndex)) {
    rxRate = driver::RxRateMbps(ReadU32Le(rateIndex, 0)).value_or(1.0);
  }
  view_.SetText(kRxRate, Format("%.1f", rxRate));

  std::array<std::uint8_t, driver::kLinkStatusRecordSize> linkRecord{};
  const bool haveLink = channel_.Query(driver::OID_CARD_LINK_STATUS, linkRecord);
  const auto link = driver::DecodeLinkStatus(linkRecord);
  view_.SetText(kTxRate, Format("%.1f", link.txRate / 2.0));

  if (haveLink && haveByteBaseline_) {
    view_.SetText(kTxThroughput, Format("%.1f", ThroughputKbps(previousTxBytes_, link.txByteCount)));
    view_.SetText(kRxThroughput, Format("%.1f", ThroughputKbps(previousRxBytes_, link.rxByteCount)));
  } else {
    // No reading, or no earlier one to compare with: nothing measured.
    view_.SetText(kTxThroughput, "0.0");
    view_.SetText(kRxThroughput, "0.0");
  }
  haveByteBaseline_ = haveLink;
  if (haveLink) {
    previousTxBytes_ = link.txByteCount;
    previousRxBytes_ = link.rxByteCount;
  }

  const int quality = SmoothPercent(previousQuality_, LinkQualityPercent(link.channelQuality));
  previousQuality_ = quality;
  view_.SetText(kQualityWord, Str(LevelStringOf(quality)));
  view_.SetText(kQualityText, Format("%d%%", quality));
  view_.SetProgress(kQualityBar, quality);

  std::array<std::uint8_t, 4> rssiBytes{};
  channel_.Query(driver::OID_802_11_RSSI, rssiBytes);
  const std::int32_t rssi = ReadI32Le(rssiBytes, 0);
  const int signal = SmoothPercent(previousSignal_, survey::SignalPercent(rssi));
  previousSignal_ = signal;
  view_.SetText(kSignalWord, Str(LevelStringOf(signal)));
  view_.SetText(kSignalText, showDbm ? Format("%d dBm", rssi) : Format("%d%%", signal));
  view_.SetProgress(kSignalBar, BarValue(signal));

  if (card_.wepError) extraInfo += Format(" -- %s ", Str(kStrWepError).c_str());
  extraInfo += Format(" [TxPower:%s]", txPower.c_str());
  view_.SetText(kExtraInfo, extraInfo);
}

}  // namespace tessaly::status
