/*
 * Turns driver queries into typed answers, with nullopt standing for a query that failed. Single
 * questions go through Read, which supplies a fixed-size buffer, and are then decoded. The regular
 * poll puts its questions into one batch instead, but uses the same decoding helpers, so both ways
 * give equal values. CurrentLinkState combines several answers into one state through LinkStateOf.
 */
#include "driver/card_queries.h"

#include "platform/byte_order.h"

namespace tessaly::driver {

// The order of the tests sets the priority. An unreadable status is kNotReady whatever the radio
// flags say, and an existing link wins over them. Only a known absence of a link is split into
// radio off and plain disconnected.
LinkState LinkStateOf(const LinkFacts& facts) {
  if (!facts.connected) return LinkState::kNotReady;
  if (*facts.connected) return LinkState::kConnected;
  if (!facts.radioOn || !facts.hardwareRadioOn) return LinkState::kRfOff;
  return LinkState::kDisconnected;
}

namespace {

// With this preset, a query that succeeds without writing the buffer reads as no link.
std::array<std::uint8_t, 4> DisconnectedPreset() {
  std::array<std::uint8_t, 4> preset{};
  WriteU32Le(preset, 0, kMediaDisconnected);
  return preset;
}

// Any value other than kMediaConnected counts as not connected.
bool ConnectedOf(Bytes status) {
  return ReadU32Le(status, 0) == kMediaConnected;
}

std::string SsidOf(Bytes record) {
  return SsidText(DecodeSsid(record));
}

// The driver's 32 bits are a signed dBm value: 0xFFFFFFC4 becomes -60.
std::int32_t RssiOf(Bytes value) {
  return static_cast<std::int32_t>(ReadU32Le(value, 0));
}

}  // namespace

// The preset is taken by value and doubles as the receive buffer. It is returned only after a
// successful query, so bytes from a failed one never reach a decoder.
template <std::size_t N>
std::optional<std::array<std::uint8_t, N>> CardQueries::Read(std::uint32_t oid, std::array<std::uint8_t, N> preset) {
  if (!channel_.Query(oid, preset)) return std::nullopt;
  return preset;
}

std::optional<std::uint32_t> CardQueries::ReadU32(std::uint32_t oid) {
  const auto bytes = Read<4>(oid);
  if (!bytes) return std::nullopt;
  return ReadU32Le(*bytes, 0);
}

std::optional<bool> CardQueries::Connected() {
  const auto bytes = Read(OID_GEN_MEDIA_CONNECT_STATUS, DisconnectedPreset());
  if (!bytes) return std::nullopt;
  return ConnectedOf(*bytes);
}

std::optional<std::string> CardQueries::Ssid() {
  const auto record = Read<kSsidRecordSize>(OID_802_11_SSID);
  if (!record) return std::nullopt;
  return SsidOf(*record);
}

// The three buffers must outlive the batch call, since the answers are written into them and
// decoded afterwards. Each answer is judged by its own outcome, so one failed question leaves the
// others usable.
PollAnswers CardQueries::AskPollQuestions(bool withSignal) {
  std::array<std::uint8_t, 4> status = DisconnectedPreset();
  std::array<std::uint8_t, 4> rssi{};
  std::array<std::uint8_t, kSsidRecordSize> ssid{};
  std::array<platform::BatchRequest, 3> asked{};
  std::size_t count = 0;
  asked[count++] = {OID_GEN_MEDIA_CONNECT_STATUS, status};
  if (withSignal) asked[count++] = {OID_802_11_RSSI, rssi};
  asked[count++] = {OID_802_11_SSID, ssid};
  // Only the filled part of the array is sent; without the signal question the third entry stays
  // unused.
  channel_.QueryBatch(std::span(asked).first(count));

  const auto done = [&](std::size_t index) { return asked[index].outcome == platform::BatchOutcome::kDone; };
  PollAnswers answers;
  answers.signalAsked = withSignal;
  if (done(0)) answers.connected = ConnectedOf(status);
  // The test of withSignal is needed because index 1 belongs to the SSID when no signal was asked
  // for.
  if (withSignal && done(1)) answers.rssiDbm = RssiOf(rssi);
  // The SSID is always the last question, at index 2 with the signal and at index 1 without it.
  if (done(count - 1)) answers.ssid = SsidOf(ssid);
  return answers;
}

std::optional<MacAddress> CardQueries::Bssid() {
  return Read<6>(OID_802_11_BSSID);
}

std::optional<std::int32_t> CardQueries::RssiDbm() {
  const auto value = Read<4>(OID_802_11_RSSI);
  if (!value) return std::nullopt;
  return RssiOf(*value);
}

std::optional<bool> CardQueries::RadioOn() {
  const auto value = ReadU32(OID_CARD_RADIO);
  if (!value) return std::nullopt;
  // Any nonzero value means the radio is on.
  return *value != 0;
}

std::optional<AdvancedConfigRecord> CardQueries::AdvancedConfig() {
  const auto record = Read<kAdvancedConfigRecordSize>(OID_CARD_ADVANCED_CONFIG);
  if (!record) return std::nullopt;
  return DecodeAdvancedConfig(*record);
}

std::optional<std::uint32_t> CardQueries::WirelessMode() {
  return ReadU32(OID_CARD_WIRELESS_MODE);
}

std::optional<std::uint32_t> CardQueries::ChannelFrequencyKhz() {
  const auto record = Read<kConfigurationRecordSize>(OID_802_11_CONFIGURATION);
  if (!record) return std::nullopt;
  return DecodeConfiguration(*record).dsConfigKhz;
}

std::optional<std::int32_t> CardQueries::TxPower() {
  const auto value = ReadU32(OID_CARD_TX_POWER);
  if (!value) return std::nullopt;
  // The raw 32 bits are reinterpreted as signed, so 0xFFFFFFFF comes back as -1.
  return static_cast<std::int32_t>(*value);
}

std::optional<Ipv4Address> CardQueries::ApIpAddress() {
  return Read<4>(OID_CARD_AP_IP_ADDRESS);
}

std::optional<std::uint32_t> CardQueries::RxRateIndex() {
  return ReadU32(OID_CARD_RX_RATE_INDEX);
}

std::optional<LinkStatusRecord> CardQueries::LinkStatus() {
  const auto record = Read<kLinkStatusRecordSize>(OID_CARD_LINK_STATUS);
  if (!record) return std::nullopt;
  return DecodeLinkStatus(*record);
}

std::optional<std::uint32_t> CardQueries::NoiseReading() {
  return ReadU32(OID_CARD_NOISE_LEVEL);
}

std::optional<std::uint32_t> CardQueries::ExtraInfoCode() {
  return ReadU32(OID_CARD_EXTRA_INFO);
}

std::optional<StatisticsRecord> CardQueries::Statistics() {
  const auto record = Read<kStatisticsRecordSize>(OID_802_11_STATISTICS);
  if (!record) return std::nullopt;
  return DecodeStatistics(*record);
}

std::optional<std::uint32_t> CardQueries::ReceivedFrames() {
  return ReadU32(OID_GEN_RCV_OK);
}

std::optional<std::uint32_t> CardQueries::DroppedFrames() {
  return ReadU32(OID_GEN_RCV_NO_BUFFER);
}

std::optional<EepromVersion> CardQueries::Eeprom() {
  // Major and minor, then two bytes the utility does not use.
  const auto bytes = Read<4>(OID_CARD_EEPROM_VERSION);
  if (!bytes) return std::nullopt;
  return EepromVersion{(*bytes)[0], (*bytes)[1]};
}

std::optional<MacAddress> CardQueries::CurrentAddress() {
  return Read<6>(OID_802_3_CURRENT_ADDRESS);
}

LinkState CardQueries::CurrentLinkState(bool radioOn) {
  // The hardware switch starts as off, which does no harm where it is not asked: LinkStateOf then
  // decides on the link status or the radio flag alone.
  LinkFacts facts{Connected(), radioOn, false};
  // The hardware switch only matters without a link and with the radio on;
  // nothing else is asked.
  if (facts.connected == false && radioOn) {
    // If the configuration cannot be read, the default values of AdvancedConfigRecord decide the
    // switch.
    facts.hardwareRadioOn = AdvancedConfig().value_or(AdvancedConfigRecord{}).hardwareRadio != 0;
  }
  return LinkStateOf(facts);
}

std::optional<std::vector<std::uint8_t>> QueryBssList(OidChannel& channel) {
  // The list is read into a zeroed buffer of fixed size and returned at that full size, so a
  // reader has to take the extent of the list from its contents, not from the vector's length.
  std::vector<std::uint8_t> result(kBssListBufferSize, 0);
  if (!channel.Query(OID_802_11_BSSID_LIST, result)) return std::nullopt;
  return result;
}

}  // namespace tessaly::driver
