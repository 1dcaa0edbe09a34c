#pragma once
// What the card reports, as decoded facts. Each query asks the driver once
// through the OID channel and decodes its record; std::nullopt means the
// query failed (no card, or the driver refused), so a caller can tell that
// from a value of zero. An answer shorter than its record reads as if the
// missing bytes were zero, as the driver interface defines for a record the
// caller cleared first.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "driver/oid_catalog.h"
#include "driver/oid_channel.h"

namespace tessaly::driver {

using MacAddress = std::array<std::uint8_t, 6>;
using Ipv4Address = std::array<std::uint8_t, 4>;

struct EepromVersion {
  std::uint8_t major = 0;
  std::uint8_t minor = 0;
  bool operator==(const EepromVersion&) const = default;
};

// The link as the status displays name it.
enum class LinkState {
  kNotReady,      // the card did not answer the link question
  kRfOff,         // no link, and the radio is off (by software or hardware)
  kDisconnected,  // no link with the radio on
  kConnected,
};

struct LinkFacts {
  std::optional<bool> connected;  // std::nullopt: no answer
  bool radioOn = false;           // the software switch as last set
  bool hardwareRadioOn = false;   // the advanced configuration's hardware radio field
};

LinkState LinkStateOf(const LinkFacts& facts);

// What the tray's poll asks the card on every tick: the link, the signal
// (when asked for) and the SSID. std::nullopt: that query failed.
struct PollAnswers {
  std::optional<bool> connected;
  bool signalAsked = false;
  std::optional<std::int32_t> rssiDbm;
  std::optional<std::string> ssid;
};

class CardQueries {
 public:
  explicit CardQueries(OidChannel& channel) : channel_(channel) {}

  // OID_GEN_MEDIA_CONNECT_STATUS. Only an answer that says "connected" reads
  // as connected: an answer too short to say anything reads as disconnected.
  std::optional<bool> Connected();
  // OID_802_11_SSID as text: up to the first NUL, cut to SsidLength and 32.
  std::optional<std::string> Ssid();
  std::optional<MacAddress> Bssid();
  std::optional<std::int32_t> RssiDbm();
  // The poll's questions, in this order, sent together: the card is woken
  // once for them and the caller waits once. Each reads as its own query
  // above would.
  PollAnswers AskPollQuestions(bool withSignal);
  // OID_CARD_RADIO: the software radio switch.
  std::optional<bool> RadioOn();
  std::optional<AdvancedConfigRecord> AdvancedConfig();
  // OID_CARD_WIRELESS_MODE: 0 B/G, 1 B, 2 A, 3 A/B/G as the card has it.
  std::optional<std::uint32_t> WirelessMode();
  // DSConfig of OID_802_11_CONFIGURATION.
  std::optional<std::uint32_t> ChannelFrequencyKhz();
  // OID_CARD_TX_POWER: percent, -1 full power.
  std::optional<std::int32_t> TxPower();
  std::optional<Ipv4Address> ApIpAddress();
  std::optional<std::uint32_t> RxRateIndex();
  std::optional<LinkStatusRecord> LinkStatus();
  // OID_CARD_NOISE_LEVEL as read; NoiseDbm turns it into dBm.
  std::optional<std::uint32_t> NoiseReading();
  std::optional<std::uint32_t> ExtraInfoCode();
  std::optional<StatisticsRecord> Statistics();
  // OID_GEN_RCV_OK and OID_GEN_RCV_NO_BUFFER.
  std::optional<std::uint32_t> ReceivedFrames();
  std::optional<std::uint32_t> DroppedFrames();
  std::optional<EepromVersion> Eeprom();
  // OID_802_3_CURRENT_ADDRESS: the card's own MAC address.
  std::optional<MacAddress> CurrentAddress();

  // The link state for the radio switch as last set: asks for the link and,
  // only when there is none with the radio on, for the hardware radio. A
  // failed hardware radio query reads as switched off.
  LinkState CurrentLinkState(bool radioOn);

 private:
  template <std::size_t N>
  std::optional<std::array<std::uint8_t, N>> Read(std::uint32_t oid, std::array<std::uint8_t, N> preset = {});
  std::optional<std::uint32_t> ReadU32(std::uint32_t oid);

  OidChannel& channel_;
};

// The BSS list buffer as the driver fills it, in a fresh buffer of
// kBssListBufferSize so that a failed query leaves the caller's list whole.
std::optional<std::vector<std::uint8_t>> QueryBssList(OidChannel& channel);

}  // namespace tessaly::driver
