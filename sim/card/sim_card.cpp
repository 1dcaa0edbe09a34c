/*
 * Simulates the card as a state machine driven by requests and a clock, without a thread of its
 * own. Handle locks the mutex and calls Sync, which books the elapsed link time, drops a link that
 * can no longer hold and completes a due scan. Then it applies a set through HandleSet or reads
 * the state through Answer. Joins pass from JoinBySsid or JoinByBssid through Join and Evaluate to
 * BringUp, or stop at a waiting port that AuthorizePort opens later. The private helpers take no
 * lock themselves and expect the public method to hold it.
 */
#include "card/sim_card.h"

#include <algorithm>
#include <cmath>

#include "card/bss_list_builder.h"
#include "cardside/answer_frames.h"
#include "driver/oid_catalog.h"
#include "platform/byte_order.h"

namespace tessaly::sim {
namespace {

using namespace tessaly::driver;
using cardside::I32Payload;
using cardside::Payload;
using cardside::ToPayload;
using cardside::U32Payload;

constexpr double kPi = 3.14159265358979323846;
// Traffic while the link is up, per second of link time.
constexpr std::uint64_t kTxFramesPerSecond = 20;
constexpr std::uint64_t kRxFramesPerSecond = 24;
constexpr std::uint64_t kTxBytesPerFrame = 700;
constexpr std::uint64_t kRxBytesPerFrame = 1100;
constexpr int kOwnCellRssiDbm = -45;
constexpr int kDisconnectedRssiDbm = -100;

// 32-bit FNV-1a with the seed mixed into the starting value; the multiplication wraps on purpose.
// The same seed and address give the same hash, which makes runs repeatable.
std::uint32_t Fnv1a(std::uint32_t seed, const MacAddress& mac) {
  std::uint32_t hash = 2166136261u ^ seed;
  for (std::uint8_t b : mac) {
    hash ^= b;
    hash *= 16777619u;
  }
  return hash;
}

// A slow, deterministic wander around a base value: one sine per source whose
// period (30-60 s) and phase come from the seed.
int Wander(int base, int amplitude, std::uint32_t hash, std::uint64_t atMs) {
  // The remainder is 0..29999, so the period runs from 30000 to 59999 ms.
  const double periodMs = 30000.0 + static_cast<double>(hash % 30000u);
  // Shifting out 8 bits leaves 24, and dividing by 2^24 gives a fraction of a full turn below 1.
  const double phase = static_cast<double>(hash >> 8) / 16777216.0 * 2.0 * kPi;
  const double t = static_cast<double>(atMs) / periodMs * 2.0 * kPi;
  // Stays within base ± amplitude: a base of -60 with amplitude 3 moves between -63 and -57.
  return base + static_cast<int>(std::lround(amplitude * std::sin(t + phase)));
}

}  // namespace

// hardwareRadio_ is initialised from scenario_, not from the moved-from parameter, so scenario_
// has to be declared ahead of it in the class.
SimCard::SimCard(Scenario scenario, const TimeSource& clock, std::size_t traceLimitBytes)
    : scenario_(std::move(scenario)),
      clock_(clock),
      hardwareRadio_(scenario_.card.hardwareRadioOn),
      trace_(traceLimitBytes) {
  state_.settings.region = static_cast<std::uint32_t>(scenario_.card.region);
  // Starts the bookkeeping at the present time, so the first Sync does not count from zero.
  lastSyncMs_ = NowMs();
}

std::uint64_t SimCard::NowMs() const {
  const auto now = clock_.Now().count();
  // A clock before its epoch reads as 0 instead of wrapping to a huge unsigned time.
  return now < 0 ? 0 : static_cast<std::uint64_t>(now);
}

bool SimCard::RadioOn() const {
  return hardwareRadio_ && state_.softwareRadio;
}

int SimCard::RssiOf(int index, std::uint64_t atMs) const {
  const ScenarioNetwork& net = scenario_.networks[static_cast<std::size_t>(index)];
  const auto pinned = signalOverrides_.find(net.bssid);
  // A level pinned by SetSignal is returned as it is, without the wander.
  if (pinned != signalOverrides_.end()) return pinned->second;
  return Wander(net.signalDbm, 3, Fnv1a(scenario_.card.seed, net.bssid), atMs);
}

int SimCard::NoiseDbm(std::uint64_t atMs) const {
  return Wander(scenario_.card.noiseDbm, 2, Fnv1a(scenario_.card.seed ^ 0x5A5A5A5Au, scenario_.card.mac), atMs);
}

// The one test of reach, shared by scans, joins and the upkeep of a link, so a network that can be
// joined would also be found by a scan at that moment.
bool SimCard::Visible(int index, std::uint64_t atMs) const {
  const ScenarioNetwork& net = scenario_.networks[static_cast<std::size_t>(index)];
  if (!RadioOn()) return false;
  // Channels above 14 lie in the 5 GHz band, which needs 802.11a support.
  if (net.channel > 14 && !scenario_.card.supports11a) return false;
  return RssiOf(index, atMs) >= kOutOfRangeDbm;
}

// A negative index stands for the cell the card started itself. nullptr means no link, which
// includes a network whose port still waits.
const ScenarioNetwork* SimCard::LinkedNetwork() const {
  if (!state_.link.up) return nullptr;
  if (state_.link.network < 0) return &ownCell_;
  return &scenario_.networks[static_cast<std::size_t>(state_.link.network)];
}

int SimCard::CurrentRssi() const {
  if (!state_.link.up) return kDisconnectedRssiDbm;
  if (state_.link.network < 0) return kOwnCellRssiDbm;
  return RssiOf(state_.link.network, NowMs());
}

// Call it with the mutex held and before changing anything that affects the link. The elapsed time
// is booked first, under the link as it was, and only then is the link judged.
void SimCard::Sync() {
  const std::uint64_t now = NowMs();
  // If the clock steps back nothing is booked, and lastSyncMs_ stays until the time passes it
  // again.
  if (now > lastSyncMs_) {
    const std::uint64_t delta = now - lastSyncMs_;
    if (state_.link.up) {
      state_.txMs += delta;
      state_.txMsTotal += delta;
      if (state_.link.framesFlow) {
        state_.rxMs += delta;
        state_.rxMsTotal += delta;
      }
    }
    lastSyncMs_ = now;
  }
  // The radio switches are tested first, because Visible is also false with the radio off and
  // would give the reason as a plain link loss. The card's own cell has no signal to lose, so it
  // ends here only through the radio.
  if (state_.link.up) {
    if (!hardwareRadio_)
      DropLink(kInfoHardwareRadioOff);
    else if (!state_.softwareRadio)
      DropLink(kInfoSoftwareRadioOff);
    else if (state_.link.network >= 0 && !Visible(state_.link.network, now))
      DropLink(kInfoLinkDown);
  }
  // Passes the time the scan was due, not the present, so the list shows the signals of that
  // moment however late the next request comes.
  if (state_.scanDoneAtMs && *state_.scanDoneAtMs <= now) FinishScan(*state_.scanDoneAtMs);
}

// Clears the due time first, so a scan finishes once and a new one may start. The new list
// replaces the old one, also when nothing was visible.
void SimCard::FinishScan(std::uint64_t atMs) {
  state_.scanDoneAtMs.reset();
  std::vector<SeenNetwork> seen;
  for (std::size_t i = 0; i < scenario_.networks.size(); ++i) {
    const int index = static_cast<int>(i);
    if (!Visible(index, atMs)) continue;
    // Each BSS's timestamp runs from its own start, offset by its hash.
    const std::uint64_t tsf =
        atMs * 1000 + std::uint64_t{Fnv1a(scenario_.card.seed, scenario_.networks[i].bssid) % 1000000u} * 1000;
    seen.push_back({&scenario_.networks[i], RssiOf(index, atMs), tsf});
  }
  state_.scanList = BuildBssList(seen);
}

// Ends a link or a waiting port and records why. With neither present extraInfo keeps its earlier
// value, so callers that must report a reason regardless write it themselves afterwards.
void SimCard::DropLink(std::uint32_t why) {
  if (state_.link.up || state_.awaitingPort >= 0) state_.extraInfo = why;
  state_.link = Link{};
  state_.awaitingPort = -1;
  state_.joinedSsid = {};
}

// Modes other than ad hoc and infrastructure accept both kinds of network.
bool SimCard::ModeAccepts(const ScenarioNetwork& network) const {
  switch (state_.settings.infrastructureMode) {
    case kNetworkAdHoc:
      return network.adHoc;
    case kNetworkInfrastructure:
      return !network.adHoc;
    default:
      return true;
  }
}

// Judges one network against the current settings and changes nothing, so Join can try several and
// HandleSet can repeat the test on a live link.
SimCard::JoinResult SimCard::Evaluate(const ScenarioNetwork& network) const {
  const std::uint32_t auth = state_.settings.authenticationMode;
  const std::uint32_t enc = state_.settings.encryptionStatus;
  const bool wepOn = enc == kEncWepEnabled;
  // Relies on the numbering of the modes: those from kAuthWpa upward are taken as the WPA family.
  const bool wpaAuth = auth >= kAuthWpa;
  const bool wpaCipher = enc == kEncTkipEnabled || enc == kEncAesEnabled;
  auto refuse = [](std::uint32_t why) { return JoinResult{JoinOutcome::Refused, why}; };

  switch (network.security) {
    case NetworkSecurity::Open:
      if (wepOn || wpaAuth || wpaCipher) return refuse(kInfoAssociationFailed);
      if (auth == kAuthShared) return refuse(kInfoSharedAuthFail);
      return {JoinOutcome::Up, 0};

    case NetworkSecurity::Wep: {
      if (!wepOn || wpaAuth) return refuse(kInfoAssociationFailed);
      const int slot = network.wepKeyIndex;
      const auto& key = state_.settings.wepKeys[static_cast<std::size_t>(slot)];
      // Slot and bytes must both fit. With the network on slot 0, a card holding the right key
      // there but transmitting with slot 1 gets a link without received frames.
      const bool keyMatches = static_cast<int>(state_.settings.transmitKey) == slot && key && *key == network.wepKey;
      const bool openAllowed = network.wepAuth != WepAuth::Shared;
      const bool sharedAllowed = network.wepAuth != WepAuth::Open;
      // The simulated access points do not check the shared-key challenge:
      // a wrong key associates with either method, but nothing the access
      // point sends can be decrypted (what the utility's WEP-error check
      // looks for). Only a method the access point does not offer fails.
      const JoinResult joined{keyMatches ? JoinOutcome::Up : JoinOutcome::UpWithoutFrames, 0};
      if (auth == kAuthOpen) return openAllowed ? joined : refuse(kInfoOpenAuthFail);
      if (auth == kAuthShared) return sharedAllowed ? joined : refuse(kInfoSharedAuthFail);
      return joined;  // automatic switch takes whichever is offered
    }

    default: {
      // WPA family: the 802.11 association is made, the port opens only when
      // the supplicant's handshake authorises it.
      bool authOk = false;
      if (network.UsesPsk()) {
        authOk =
            (auth == kAuthWpaPsk && network.UsesWpaElement()) || (auth == kAuthWpa2Psk && network.UsesRsnElement());
      } else {
        authOk = (auth == kAuthWpa && network.UsesWpaElement()) || (auth == kAuthWpa2 && network.UsesRsnElement());
      }
      // Any status other than TKIP falls to CCMP here; the wpaCipher test in the next statement
      // rules out the ones that are neither.
      const Cipher wanted = enc == kEncTkipEnabled ? Cipher::Tkip : Cipher::Ccmp;
      const bool cipherOk =
          wpaCipher && std::find(network.pairwise.begin(), network.pairwise.end(), wanted) != network.pairwise.end();
      if (authOk && cipherOk) return {JoinOutcome::AwaitPort, 0};
      return refuse(kInfoAssociationFailed);
    }
  }
}

// The one place where a link comes up. It clears the waiting port and sets extraInfo to
// kInfoLinkUp, so a more specific reason has to be written after the call.
void SimCard::BringUp(int network, bool framesFlow, const std::array<std::uint8_t, 36>& ssidRecord) {
  state_.link.up = true;
  state_.link.network = network;
  state_.link.framesFlow = framesFlow;
  state_.link.sinceMs = NowMs();
  state_.awaitingPort = -1;
  state_.joinedSsid = ssidRecord;
  state_.extraInfo = kInfoLinkUp;
}

// Tries the candidates from the strongest signal down and leaves one of four results: a link, a
// waiting port, a failure reason, or the card's own ad hoc cell. Both callers drop the previous
// link first.
void SimCard::Join(const std::vector<int>& candidates, const std::array<std::uint8_t, 36>& ssidRecord) {
  std::vector<int> order = candidates;
  const std::uint64_t now = NowMs();
  // The levels change with time, so the comparisons share one `now`; otherwise the order could
  // contradict itself during the sort. Equal levels keep the scenario's order.
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return RssiOf(a, now) > RssiOf(b, now); });
  int awaiting = -1;
  std::optional<std::uint32_t> failure;
  // The first network that comes up ends the search. A waiting port and a refusal are merely
  // remembered, each for the strongest network that gave it.
  for (int index : order) {
    const ScenarioNetwork& net = scenario_.networks[static_cast<std::size_t>(index)];
    const JoinResult result = Evaluate(net);
    if (result.outcome == JoinOutcome::Up || result.outcome == JoinOutcome::UpWithoutFrames) {
      // The SSID of the link is the network's own, also when it hides it.
      BringUp(index, result.outcome == JoinOutcome::Up, EncodeSsid(SsidFromText(net.ssid)));
      return;
    }
    if (result.outcome == JoinOutcome::AwaitPort && awaiting < 0) awaiting = index;
    if (result.outcome == JoinOutcome::Refused && !failure) failure = result.failure;
  }
  // A waiting port outweighs a refusal by another candidate. The SSID is already set while the
  // link itself stays down.
  if (awaiting >= 0) {
    state_.awaitingPort = awaiting;
    state_.joinedSsid = EncodeSsid(SsidFromText(scenario_.networks[static_cast<std::size_t>(awaiting)].ssid));
    return;
  }
  if (failure) {
    state_.extraInfo = *failure;
    return;
  }
  // Nothing of that name around: in ad hoc mode the card starts the cell.
  const std::uint32_t ssidLength = ReadU32Le(ssidRecord, 0);
  // Reached with an empty candidate list only, since each evaluated network has led to a return
  // above. The length test keeps a join by BSSID, which passes an empty record, from starting a
  // cell.
  if (state_.settings.infrastructureMode == kNetworkAdHoc && ssidLength > 0) {
    ownCell_ = ScenarioNetwork{};
    // The record is a four-byte little-endian length followed by the name, hence the offset of 4.
    ownCell_.ssid.assign(ssidRecord.begin() + 4, ssidRecord.begin() + 4 + ssidLength);
    ownCell_.adHoc = true;
    // A frequency outside the channel table falls back to channel 1.
    ownCell_.channel = ChannelOfFrequencyKhz(state_.settings.adHocFrequencyKhz).value_or(1);
    ownCell_.rateMbps = state_.settings.advanced[4] != 0 ? 54 : 11;
    ownCell_.security =
        state_.settings.encryptionStatus == kEncWepEnabled ? NetworkSecurity::Wep : NetworkSecurity::Open;
    // A locally administered BSSID derived from the card's address.
    ownCell_.bssid = scenario_.card.mac;
    // Sets the locally administered bit and clears the group bit, so 0x00 becomes 0x02 and 0x02
    // stays.
    ownCell_.bssid[0] = static_cast<std::uint8_t>((ownCell_.bssid[0] | 0x02) & 0xFE);
    // Keeps the address apart from the card's even if the first byte did not change:
    // 02-54-53-00-00-01 gives 02-54-53-00-00-A4.
    ownCell_.bssid[5] ^= 0xA5;
    BringUp(-1, true, ssidRecord);
  }
}

// The old link goes first, even when the join then fails or the radio is off.
void SimCard::JoinBySsid(const std::array<std::uint8_t, 36>& ssidRecord) {
  DropLink(kInfoLinkDown);
  if (!RadioOn()) {
    // Replaces the reason DropLink may just have written. With both switches off the hardware one
    // is named.
    state_.extraInfo = hardwareRadio_ ? kInfoSoftwareRadioOff : kInfoHardwareRadioOff;
    return;
  }
  const std::uint32_t length = ReadU32Le(ssidRecord, 0);
  const std::string wanted(ssidRecord.begin() + 4, ssidRecord.begin() + 4 + length);
  const std::uint64_t now = NowMs();
  std::vector<int> candidates;
  for (std::size_t i = 0; i < scenario_.networks.size(); ++i) {
    const ScenarioNetwork& net = scenario_.networks[i];
    if (!Visible(static_cast<int>(i), now) || !ModeAccepts(net)) continue;
    // An empty SSID means any network.
    if (length == 0 || net.ssid == wanted) candidates.push_back(static_cast<int>(i));
  }
  Join(candidates, ssidRecord);
}

void SimCard::JoinByBssid(const MacAddress& bssid) {
  DropLink(kInfoLinkDown);
  if (!RadioOn()) {
    state_.extraInfo = hardwareRadio_ ? kInfoSoftwareRadioOff : kInfoHardwareRadioOff;
    return;
  }
  const std::uint64_t now = NowMs();
  std::vector<int> candidates;
  for (std::size_t i = 0; i < scenario_.networks.size(); ++i) {
    const ScenarioNetwork& net = scenario_.networks[i];
    if (net.bssid == bssid && Visible(static_cast<int>(i), now) && ModeAccepts(net)) {
      candidates.push_back(static_cast<int>(i));
    }
  }
  // The empty record has length 0, which stops Join from starting an ad hoc cell when the BSSID is
  // not around. A successful join takes the SSID from the network itself.
  Join(candidates, {});
}

cardside::CardAbilities SimCard::Abilities() const {
  return {.fiveGhz = scenario_.card.supports11a, .regionFixed = scenario_.card.regionFixed};
}

// TakeSet judges the payload and names the action; this method carries out what touches the link,
// the scan or the counters. False means the set was refused.
bool SimCard::HandleSet(std::uint32_t oid, const Payload& p) {
  const auto taken = cardside::TakeSet(oid, p, Abilities(), state_.settings);
  if (!taken) return false;
  switch (taken->action) {
    case cardside::SetAction::JoinSsid:
      JoinBySsid(EncodeSsid(taken->ssid));
      break;
    case cardside::SetAction::JoinBssid:
      JoinByBssid(taken->bssid);
      break;
    case cardside::SetAction::ModeChanged:  // a mode change leaves the current network
    case cardside::SetAction::Disassociate:
      DropLink(kInfoLinkDown);
      break;
    case cardside::SetAction::Scan:
      // A scan in progress is not restarted; its result comes at its own time.
      if (!state_.scanDoneAtMs) state_.scanDoneAtMs = NowMs() + static_cast<std::uint64_t>(kScanTime.count());
      break;
    case cardside::SetAction::WepKeyChanged: {
      // A corrected key starts decrypting at once on a WEP link.
      const ScenarioNetwork* linked = LinkedNetwork();
      // The card's own cell is left out: ownCell_ carries no WEP key to compare with, and its
      // frames flow from the start.
      if (linked && state_.link.network >= 0 && linked->security == NetworkSecurity::Wep) {
        // Works in both directions: a key changed to a wrong one stops the received frames but
        // keeps the link up.
        state_.link.framesFlow = Evaluate(*linked).outcome == JoinOutcome::Up;
      }
      break;
    }
    case cardside::SetAction::Radio:
      state_.softwareRadio = taken->radioOn;
      if (!state_.softwareRadio) {
        DropLink(kInfoSoftwareRadioOff);
        // DropLink records the reason only if there was something to drop; this line reports the
        // switch-off without a link too.
        state_.extraInfo = kInfoSoftwareRadioOff;
        // Abandons a running scan. The last list stays stored, but the BSSID list query answers 0
        // while the radio is off.
        state_.scanDoneAtMs.reset();
      }
      break;
    case cardside::SetAction::ResetCounters:
      // The running totals behind the byte counts are separate and stay untouched.
      state_.txMs = 0;
      state_.rxMs = 0;
      break;
    case cardside::SetAction::None:
      break;
  }
  return true;
}

// Reads the state as Handle's Sync left it. nullopt marks an OID that has no answer now, or none
// at all.
std::optional<Payload> SimCard::Answer(std::uint32_t oid) {
  const std::uint64_t now = NowMs();
  const ScenarioNetwork* linked = LinkedNetwork();
  // Frames counted from link time; a wrong WEP key stops the receive side.
  const std::uint64_t txFrames = state_.txMs * kTxFramesPerSecond / 1000;
  const std::uint64_t rxFrames = state_.rxMs * kRxFramesPerSecond / 1000;

  switch (oid) {
    case OID_GEN_DRIVER_VERSION: {
      Payload out(2);
      WriteU16Le(out, 0, scenario_.card.driverVersion);
      return out;
    }
    case OID_GEN_MEDIA_CONNECT_STATUS:
      return U32Payload(state_.link.up ? kMediaConnected : kMediaDisconnected);
    case OID_GEN_RCV_OK:
      return U32Payload(static_cast<std::uint32_t>(rxFrames));
    case OID_GEN_RCV_NO_BUFFER:
      return U32Payload(static_cast<std::uint32_t>(rxFrames / 1000));
    case OID_802_3_CURRENT_ADDRESS:
      return Payload(scenario_.card.mac.begin(), scenario_.card.mac.end());
    case OID_802_11_BSSID:
      if (!linked) return std::nullopt;  // not associated
      return Payload(linked->bssid.begin(), linked->bssid.end());
    case OID_802_11_SSID:
      return ToPayload(state_.joinedSsid);
    case OID_802_11_NETWORK_TYPES_SUPPORTED: {
      std::vector<std::uint32_t> types = {kTypeDs, kTypeOfdm24};
      if (scenario_.card.supports11a) types.push_back(kTypeOfdm5);
      const auto record = EncodeNetworkTypes(types);
      // Cuts the encoded record to the entries in use: two types take 4 + 8 = 12 bytes, three take
      // 16.
      return Payload(record.begin(), record.begin() + 4 + 4 * static_cast<std::ptrdiff_t>(types.size()));
    }
    case OID_802_11_RSSI:
      return I32Payload(CurrentRssi());
    case OID_802_11_CONFIGURATION: {
      ConfigurationRecord record;
      record.beaconPeriod = linked ? static_cast<std::uint32_t>(linked->beaconInterval) : 100;
      record.dsConfigKhz = linked ? FrequencyKhzOfChannel(linked->channel) : state_.settings.adHocFrequencyKhz;
      return ToPayload(EncodeConfiguration(record));
    }
    case OID_802_11_BSSID_LIST: {
      if (!RadioOn() || state_.scanList.empty()) {
        return U32Payload(0);  // nothing heard
      }
      return state_.scanList;
    }
    case OID_802_11_STATISTICS: {
      StatisticsRecord s;
      s.transmittedFragmentCount = txFrames;
      // These counters are fixed fractions of the frame counts, rounded down, so they never fall
      // while link time grows. 6000 sent frames give 375 multicast, 30 failed and 500 retried.
      s.multicastTransmittedFrameCount = txFrames / 16;
      s.failedCount = txFrames / 200;
      s.retryCount = txFrames / 12;
      s.multipleRetryCount = txFrames / 60;
      s.rtsSuccessCount = txFrames / 40;
      s.rtsFailureCount = txFrames / 400;
      s.ackFailureCount = txFrames / 100;
      s.frameDuplicateCount = rxFrames / 150;
      s.receivedFragmentCount = rxFrames;
      s.multicastReceivedFrameCount = rxFrames / 8;
      s.fcsErrorCount = rxFrames / 90;
      return ToPayload(EncodeStatistics(s));
    }
    case OID_CARD_LINK_STATUS: {
      LinkStatusRecord r;
      if (linked) {
        // The rate is in units of 500 kbit/s, so 54 Mbit/s is reported as 108.
        r.txRate = static_cast<std::uint32_t>(linked->rateMbps * 2);
        // Maps -95 dBm to 0 and -50 dBm to 75 in a straight line, clamped outside: -65 dBm gives
        // 30 * 75 / 45 = 50.
        r.channelQuality = static_cast<std::uint32_t>(std::clamp((CurrentRssi() + 95) * 75 / 45, 0, 75));
      }
      // Byte counts run since the driver started and wrap; a counter reset leaves them.
      r.txByteCount = static_cast<std::uint32_t>(state_.txMsTotal * kTxFramesPerSecond / 1000 * kTxBytesPerFrame);
      r.rxByteCount = static_cast<std::uint32_t>(state_.rxMsTotal * kRxFramesPerSecond / 1000 * kRxBytesPerFrame);
      return ToPayload(EncodeLinkStatus(r));
    }
    case OID_CARD_COUNTRY_REGION:
      return U32Payload(state_.settings.region | (scenario_.card.regionFixed ? kRegionFixedBit : 0));
    case OID_CARD_RADIO:
      return U32Payload(state_.softwareRadio ? 1 : 0);
    case OID_CARD_WIRELESS_MODE:
      return U32Payload(state_.settings.wirelessMode);
    case OID_CARD_ADVANCED_CONFIG: {
      AdvancedConfigRecord r = cardside::AdvancedRecordOf(state_.settings);
      // The settings know nothing of the hardware switch or the internal error, so both are filled
      // in from the card.
      r.hardwareRadio = hardwareRadio_ ? 1 : 0;
      r.internalError = scenario_.card.internalError;
      return ToPayload(EncodeAdvancedConfig(r));
    }
    case OID_CARD_TX_POWER:
      return I32Payload(state_.settings.txPower);
    case OID_CARD_EEPROM_VERSION:
      return Payload{scenario_.card.eepromVersion[0], scenario_.card.eepromVersion[1], 0, 0};
    case OID_CARD_NOISE_LEVEL:
      return U32Payload(static_cast<std::uint32_t>(NoiseDbm(now) + kNoiseOffsetDbm));
    case OID_CARD_RX_RATE_INDEX: {
      std::uint32_t index = 0;
      if (linked) {
        const int rssi = CurrentRssi();
        // Links of up to 11 Mbit/s use indexes 2 and 3, faster ones step down with the signal: -75
        // dBm on a 54 Mbit/s link gives 9. Without a link the index stays 0.
        if (linked->rateMbps <= 11)
          index = rssi >= -80 ? 3 : 2;
        else
          index = rssi >= -60 ? 11 : rssi >= -70 ? 10 : rssi >= -78 ? 9 : rssi >= -85 ? 7 : 4;
      }
      return U32Payload(index);
    }
    case OID_CARD_EXTRA_INFO:
      return U32Payload(state_.extraInfo);
    case OID_CARD_AP_IP_ADDRESS: {
      std::array<std::uint8_t, 4> ip{};
      if (linked) ip = linked->apIpAddress;
      return ToPayload(ip);
    }
    default:
      return std::nullopt;  // set-only or unknown
  }
}

// Entry point for requests. Sync runs before the request is looked at, so time up to now counts
// under the old state and a scan that has come due is already in the list.
platform::AnswerFrame SimCard::Handle(const platform::RequestFrame& request) {
  std::lock_guard<std::mutex> lock(mutex_);
  Sync();
  // An oversized request gets an empty frame and is not traced. The smallest trace limit is
  // computed from this bound.
  if (request.payload.size() > platform::kMaxFramePayload) return {};

  if (request.oid & OID_SET_FLAG) {
    // Brings the OID to the form RefuseNextSets uses as its key.
    const std::uint32_t oid = request.oid | OID_SET_FLAG;
    bool refused = false;
    auto pending = refusals_.find(oid);
    if (pending != refusals_.end()) {
      refused = true;
      // Counts an armed refusal down and forgets it at zero. HandleSet is skipped, so a set
      // refused this way leaves the card's state unchanged.
      if (--pending->second == 0) refusals_.erase(pending);
    } else {
      refused = !HandleSet(oid, request.payload);
    }
    trace_.Add({request.oid, request.payload, refused});
    return cardside::SetAnswer(!refused, request.payload.size());
  }

  return cardside::QueryAnswer(Answer(request.oid), request.payload.size());
}

std::vector<std::string> SimCard::TraceLines() const {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<std::string> lines;
  lines.reserve(trace_.entries().size());
  for (const TraceEntry& entry : trace_.entries()) lines.push_back(FormatTraceLine(entry));
  return lines;
}

// Returns a copy made under the lock, so the caller can write it out without holding up requests.
SetTrace SimCard::TraceSnapshot() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return trace_;
}

void SimCard::ClearTrace() {
  std::lock_guard<std::mutex> lock(mutex_);
  trace_.Clear();
}

// Accepts the OID with or without the flag. A new count replaces the old one instead of adding to
// it, and 0 cancels what is still pending.
void SimCard::RefuseNextSets(std::uint32_t oid, std::uint32_t count) {
  std::lock_guard<std::mutex> lock(mutex_);
  const std::uint32_t flagged = oid | OID_SET_FLAG;
  if (count == 0)
    refusals_.erase(flagged);
  else
    refusals_[flagged] = count;
}

// Pins the level of a known network; false if the scenario has no such BSSID.
bool SimCard::SetSignal(const MacAddress& bssid, int dbm) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Books the time so far before the new level can end the link.
  Sync();
  const bool known = std::any_of(scenario_.networks.begin(), scenario_.networks.end(),
                                 [&](const ScenarioNetwork& n) { return n.bssid == bssid; });
  if (!known) return false;
  signalOverrides_[bssid] = dbm;
  Sync();  // a network pushed out of range loses its link now
  return true;
}

// Switching off ends the link, a waiting port and a running scan. Switching on restores none of
// them; a new join or scan has to be requested.
void SimCard::SetHardwareRadio(bool on) {
  std::lock_guard<std::mutex> lock(mutex_);
  Sync();
  hardwareRadio_ = on;
  if (!on) {
    DropLink(kInfoHardwareRadioOff);
    state_.extraInfo = kInfoHardwareRadioOff;
    state_.scanDoneAtMs.reset();
  }
}

void SimCard::Restart() {
  std::lock_guard<std::mutex> lock(mutex_);
  Sync();
  // Returns settings, link, scan and counters to their defaults. The trace, pending refusals,
  // pinned signals and the hardware switch lie outside state_ and survive.
  state_ = DriverState{};
  // The default settings do not know the scenario's region, so it is applied again as in the
  // constructor.
  state_.settings.region = static_cast<std::uint32_t>(scenario_.card.region);
  ownCell_ = ScenarioNetwork{};
}

// Opens the waiting port without looking at credentials; the caller judges them first. False means
// no port waits or the radio is off.
bool SimCard::AuthorizePort() {
  std::lock_guard<std::mutex> lock(mutex_);
  Sync();
  if (state_.awaitingPort < 0 || !RadioOn()) return false;
  // Copied because BringUp resets awaitingPort to -1.
  const int index = state_.awaitingPort;
  const ScenarioNetwork& net = scenario_.networks[static_cast<std::size_t>(index)];
  BringUp(index, true, EncodeSsid(SsidFromText(net.ssid)));
  // Must follow BringUp, which would overwrite it with kInfoLinkUp.
  if (!net.UsesPsk()) state_.extraInfo = kInfoEapSucceeded;
  return true;
}

bool SimCard::LinkUp() {
  std::lock_guard<std::mutex> lock(mutex_);
  // Lets a link that has gone out of range drop before it is reported.
  Sync();
  return state_.link.up;
}

// Does not call Sync, so it reports the state as the last synchronising call left it.
bool SimCard::AwaitingPortAuthorization() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return state_.awaitingPort >= 0;
}

}  // namespace tessaly::sim
