#include "card/sim_card.h"

#include <algorithm>
#include <cmath>

#include "card/bss_list_builder.h"
#include "driver/oid_catalog.h"
#include "platform/byte_order.h"

namespace tessaly::sim {
namespace {

using namespace tessaly::driver;
using Payload = std::vector<std::uint8_t>;

constexpr double kPi = 3.14159265358979323846;
// Traffic while the link is up, per second of link time.
constexpr std::uint64_t kTxFramesPerSecond = 20;
constexpr std::uint64_t kRxFramesPerSecond = 24;
constexpr std::uint64_t kTxBytesPerFrame = 700;
constexpr std::uint64_t kRxBytesPerFrame = 1100;
constexpr int kOwnCellRssiDbm = -45;
constexpr int kDisconnectedRssiDbm = -100;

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
  const double periodMs = 30000.0 + static_cast<double>(hash % 30000u);
  const double phase = static_cast<double>(hash >> 8) / 16777216.0 * 2.0 * kPi;
  const double t = static_cast<double>(atMs) / periodMs * 2.0 * kPi;
  return base + static_cast<int>(std::lround(amplitude * std::sin(t + phase)));
}

Payload U32Payload(std::uint32_t value) {
  Payload out(4);
  WriteU32Le(out, 0, value);
  return out;
}

template <std::size_t N>
Payload ToPayload(const std::array<std::uint8_t, N>& bytes) {
  return Payload(bytes.begin(), bytes.end());
}

std::array<std::uint8_t, 36> SsidRecordOf(const std::string& text) {
  std::array<std::uint8_t, 36> record{};
  const std::size_t length = std::min<std::size_t>(text.size(), 32);
  WriteU32Le(record, 0, static_cast<std::uint32_t>(length));
  for (std::size_t i = 0; i < length; ++i) record[4 + i] = static_cast<std::uint8_t>(text[i]);
  return record;
}

}  // namespace

SimCard::SimCard(Scenario scenario, const TimeSource& clock, std::size_t traceLimitBytes)
    : scenario_(std::move(scenario)),
      clock_(clock),
      hardwareRadio_(scenario_.card.hardwareRadioOn),
      trace_(traceLimitBytes) {
  state_.region = static_cast<std::uint32_t>(scenario_.card.region);
  lastSyncMs_ = NowMs();
}

std::uint64_t SimCard::NowMs() const {
  const auto now = clock_.Now().count();
  return now < 0 ? 0 : static_cast<std::uint64_t>(now);
}

bool SimCard::RadioOn() const {
  return hardwareRadio_ && state_.softwareRadio;
}

int SimCard::RssiOf(int index, std::uint64_t atMs) const {
  const ScenarioNetwork& net = scenario_.networks[static_cast<std::size_t>(index)];
  const auto pinned = signalOverrides_.find(net.bssid);
  if (pinned != signalOverrides_.end()) return pinned->second;
  return Wander(net.signalDbm, 3, Fnv1a(scenario_.card.seed, net.bssid), atMs);
}

int SimCard::NoiseDbm(std::uint64_t atMs) const {
  return Wander(scenario_.card.noiseDbm, 2, Fnv1a(scenario_.card.seed ^ 0x5A5A5A5Au, scenario_.card.mac), atMs);
}

bool SimCard::Visible(int index, std::uint64_t atMs) const {
  const ScenarioNetwork& net = scenario_.networks[static_cast<std::size_t>(index)];
  if (!RadioOn()) return false;
  if (net.channel > 14 && !scenario_.card.supports11a) return false;
  return RssiOf(index, atMs) >= kOutOfRangeDbm;
}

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

void SimCard::Sync() {
  const std::uint64_t now = NowMs();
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
  if (state_.link.up) {
    if (!hardwareRadio_)
      DropLink(kInfoHardwareRadioOff);
    else if (!state_.softwareRadio)
      DropLink(kInfoSoftwareRadioOff);
    else if (state_.link.network >= 0 && !Visible(state_.link.network, now))
      DropLink(kInfoLinkDown);
  }
  if (state_.scanDoneAtMs && *state_.scanDoneAtMs <= now) FinishScan(*state_.scanDoneAtMs);
}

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

void SimCard::DropLink(std::uint32_t why) {
  if (state_.link.up || state_.awaitingPort >= 0) state_.extraInfo = why;
  state_.link = Link{};
  state_.awaitingPort = -1;
  state_.joinedSsid = {};
}

bool SimCard::ModeAccepts(const ScenarioNetwork& network) const {
  switch (state_.infrastructureMode) {
    case kNetworkAdHoc:
      return network.adHoc;
    case kNetworkInfrastructure:
      return !network.adHoc;
    default:
      return true;
  }
}

SimCard::JoinResult SimCard::Evaluate(const ScenarioNetwork& network) const {
  const std::uint32_t auth = state_.authenticationMode;
  const std::uint32_t enc = state_.encryptionStatus;
  const bool wepOn = enc == kEncWepEnabled;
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
      const auto& key = state_.wepKeys[static_cast<std::size_t>(slot)];
      const bool keyMatches = state_.transmitKey == slot && key && *key == network.wepKey;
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
      const Cipher wanted = enc == kEncTkipEnabled ? Cipher::Tkip : Cipher::Ccmp;
      const bool cipherOk =
          wpaCipher && std::find(network.pairwise.begin(), network.pairwise.end(), wanted) != network.pairwise.end();
      if (authOk && cipherOk) return {JoinOutcome::AwaitPort, 0};
      return refuse(kInfoAssociationFailed);
    }
  }
}

void SimCard::BringUp(int network, bool framesFlow, const std::array<std::uint8_t, 36>& ssidRecord) {
  state_.link.up = true;
  state_.link.network = network;
  state_.link.framesFlow = framesFlow;
  state_.link.sinceMs = NowMs();
  state_.awaitingPort = -1;
  state_.joinedSsid = ssidRecord;
  state_.extraInfo = kInfoLinkUp;
}

void SimCard::Join(const std::vector<int>& candidates, const std::array<std::uint8_t, 36>& ssidRecord) {
  std::vector<int> order = candidates;
  const std::uint64_t now = NowMs();
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return RssiOf(a, now) > RssiOf(b, now); });
  int awaiting = -1;
  std::optional<std::uint32_t> failure;
  for (int index : order) {
    const ScenarioNetwork& net = scenario_.networks[static_cast<std::size_t>(index)];
    const JoinResult result = Evaluate(net);
    if (result.outcome == JoinOutcome::Up || result.outcome == JoinOutcome::UpWithoutFrames) {
      // The SSID of the link is the network's own, also when it hides it.
      BringUp(index, result.outcome == JoinOutcome::Up, SsidRecordOf(net.ssid));
      return;
    }
    if (result.outcome == JoinOutcome::AwaitPort && awaiting < 0) awaiting = index;
    if (result.outcome == JoinOutcome::Refused && !failure) failure = result.failure;
  }
  if (awaiting >= 0) {
    state_.awaitingPort = awaiting;
    state_.joinedSsid = SsidRecordOf(scenario_.networks[static_cast<std::size_t>(awaiting)].ssid);
    return;
  }
  if (failure) {
    state_.extraInfo = *failure;
    return;
  }
  // Nothing of that name around: in ad hoc mode the card starts the cell.
  const std::uint32_t ssidLength = ReadU32Le(ssidRecord, 0);
  if (state_.infrastructureMode == kNetworkAdHoc && ssidLength > 0) {
    ownCell_ = ScenarioNetwork{};
    ownCell_.ssid.assign(ssidRecord.begin() + 4, ssidRecord.begin() + 4 + ssidLength);
    ownCell_.adHoc = true;
    ownCell_.channel = ChannelOfFrequencyKhz(state_.adHocFrequencyKhz).value_or(1);
    ownCell_.rateMbps = state_.advanced[4] != 0 ? 54 : 11;
    ownCell_.security = state_.encryptionStatus == kEncWepEnabled ? NetworkSecurity::Wep : NetworkSecurity::Open;
    // A locally administered BSSID derived from the card's address.
    ownCell_.bssid = scenario_.card.mac;
    ownCell_.bssid[0] = static_cast<std::uint8_t>((ownCell_.bssid[0] | 0x02) & 0xFE);
    ownCell_.bssid[5] ^= 0xA5;
    BringUp(-1, true, ssidRecord);
  }
}

void SimCard::JoinBySsid(const std::array<std::uint8_t, 36>& ssidRecord) {
  DropLink(kInfoLinkDown);
  if (!RadioOn()) {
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
  Join(candidates, {});
}

bool SimCard::HandleSet(std::uint32_t oid, const Payload& p) {
  const std::uint32_t queryOid = oid & ~OID_SET_FLAG;
  const std::size_t size = p.size();
  const std::uint32_t u32 = size >= 4 ? ReadU32Le(p, 0) : 0;
  auto isU32 = [&](std::uint32_t low, std::uint32_t high) { return size == 4 && u32 >= low && u32 <= high; };

  switch (queryOid) {
    case OID_802_11_SSID: {
      if (size != kSsidRecordSize || u32 > kMaxSsidLength) return false;
      std::array<std::uint8_t, 36> record{};
      std::copy(p.begin(), p.end(), record.begin());
      JoinBySsid(record);
      return true;
    }
    case OID_802_11_BSSID: {
      if (size != 6) return false;
      MacAddress bssid;
      std::copy(p.begin(), p.end(), bssid.begin());
      JoinByBssid(bssid);
      return true;
    }
    case OID_802_11_INFRASTRUCTURE_MODE:
      if (!isU32(0, 2)) return false;
      state_.infrastructureMode = u32;
      DropLink(kInfoLinkDown);  // a mode change leaves the current network
      return true;
    case OID_802_11_DISASSOCIATE:
      if (size != 0) return false;
      DropLink(kInfoLinkDown);
      return true;
    case OID_802_11_AUTHENTICATION_MODE:
      if (!isU32(0, 7)) return false;
      state_.authenticationMode = u32;
      return true;
    case OID_802_11_ENCRYPTION_STATUS:
      if (!isU32(0, 7)) return false;
      state_.encryptionStatus = u32;
      return true;
    case OID_802_11_BSSID_LIST_SCAN:
      if (size != 0) return false;
      // A scan in progress is not restarted; its result comes at its own time.
      if (!state_.scanDoneAtMs) state_.scanDoneAtMs = NowMs() + static_cast<std::uint64_t>(kScanTime.count());
      return true;
    case OID_802_11_ADD_KEY: {
      if (size < 32) return false;
      const std::uint32_t length = ReadU32Le(p, 0);
      const std::uint32_t keyIndex = ReadU32Le(p, 4);
      const std::uint32_t keyLength = ReadU32Le(p, 8);
      if (keyLength != 5 && keyLength != 13 && keyLength != 16 && keyLength != 32) return false;
      if (size < 32 + keyLength || length < 32 + keyLength || length > size) return false;
      const std::uint32_t slot = keyIndex & 0xFF;
      if (slot > 3 || (keyIndex & 0x3FFFFF00u) != 0) return false;
      if (keyLength == 5 || keyLength == 13) {
        state_.wepKeys[slot] = Payload(p.begin() + 32, p.begin() + 32 + keyLength);
        if (keyIndex & 0x80000000u) state_.transmitKey = static_cast<int>(slot);
        // A corrected key starts decrypting at once on a WEP link.
        const ScenarioNetwork* linked = LinkedNetwork();
        if (linked && state_.link.network >= 0 && linked->security == NetworkSecurity::Wep) {
          state_.link.framesFlow = Evaluate(*linked).outcome == JoinOutcome::Up;
        }
      }
      return true;
    }
    case OID_802_11_REMOVE_KEY: {
      if (size != 16 || u32 != 16) return false;
      const std::uint32_t slot = ReadU32Le(p, 4);
      if (slot > 3) return false;
      state_.wepKeys[slot].reset();
      return true;
    }
    case OID_802_11_RTS_THRESHOLD:
      if (!isU32(0, 2347)) return false;
      state_.rtsThreshold = u32;
      return true;
    case OID_802_11_FRAGMENTATION_THRESHOLD:
      if (!isU32(0, 2346)) return false;
      state_.fragThreshold = u32;
      return true;
    case OID_802_11_DESIRED_RATES:
      if (size != kDesiredRatesSize) return false;
      std::copy(p.begin(), p.end(), state_.desiredRates.begin());
      return true;
    case OID_802_11_CONFIGURATION: {
      if (size != kConfigurationRecordSize) return false;
      const std::uint32_t khz = ReadU32Le(p, 12);
      if (!ChannelOfFrequencyKhz(khz)) return false;
      if (khz > 5000000u && !scenario_.card.supports11a) return false;
      state_.adHocFrequencyKhz = khz;
      return true;
    }
    case OID_802_11_POWER_MODE:
      if (!isU32(0, 2)) return false;
      state_.powerMode = u32;
      return true;
    case OID_CARD_COUNTRY_REGION & ~OID_SET_FLAG:
      if (scenario_.card.regionFixed || !isU32(0, 0x7F)) return false;
      state_.region = u32;
      return true;
    case OID_CARD_RADIO:
      if (!isU32(0, 1)) return false;
      state_.softwareRadio = u32 == 1;
      if (!state_.softwareRadio) {
        DropLink(kInfoSoftwareRadioOff);
        state_.extraInfo = kInfoSoftwareRadioOff;
        state_.scanDoneAtMs.reset();
      }
      return true;
    case OID_CARD_WIRELESS_MODE:
      if (!isU32(0, 3)) return false;
      if (u32 >= kModeAOnly && !scenario_.card.supports11a) return false;
      state_.wirelessMode = u32;
      return true;
    case OID_CARD_ADVANCED_CONFIG:
      if (size != kAdvancedConfigRecordSize) return false;
      // Fields 20-28 belong to the card: whatever came in them is ignored.
      for (std::size_t i = 0; i < state_.advanced.size(); ++i) state_.advanced[i] = ReadU32Le(p, i * 4);
      return true;
    case OID_CARD_TX_POWER: {
      const std::int32_t percent = ReadI32Le(p, 0);
      if (size != 4 || percent < -1 || percent > 100) return false;
      state_.txPower = percent;
      return true;
    }
    case OID_CARD_PREAMBLE & ~OID_SET_FLAG:
      if (!isU32(0, 2)) return false;
      state_.preamble = u32;
      return true;
    case OID_CARD_RESET_COUNTERS & ~OID_SET_FLAG:
      if (size != 0) return false;
      state_.txMs = 0;
      state_.rxMs = 0;
      return true;
    case OID_CARD_AC_POWER_CAM & ~OID_SET_FLAG:
      if (!isU32(0, 1)) return false;
      state_.acPowerCam = u32;
      return true;
    case OID_CARD_LEAP_CONFIG & ~OID_SET_FLAG:
      if (size != 524) return false;
      state_.leapConfig = p;
      return true;
    case OID_CARD_CCX2_CONTROL & ~OID_SET_FLAG:
      if (size != 4) return false;
      state_.ccx2Control = u32;
      return true;
    default:
      return false;  // query-only or unknown
  }
}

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
      return Payload(record.begin(), record.begin() + 4 + 4 * static_cast<std::ptrdiff_t>(types.size()));
    }
    case OID_802_11_RSSI: {
      Payload out(4);
      WriteI32Le(out, 0, CurrentRssi());
      return out;
    }
    case OID_802_11_CONFIGURATION: {
      ConfigurationRecord record;
      record.beaconPeriod = linked ? static_cast<std::uint32_t>(linked->beaconInterval) : 100;
      record.dsConfigKhz = linked ? FrequencyKhzOfChannel(linked->channel) : state_.adHocFrequencyKhz;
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
        r.txRate = static_cast<std::uint32_t>(linked->rateMbps * 2);
        r.channelQuality = static_cast<std::uint32_t>(std::clamp((CurrentRssi() + 95) * 75 / 45, 0, 75));
      }
      // Byte counts run since the driver started and wrap; a counter reset leaves them.
      r.txByteCount = static_cast<std::uint32_t>(state_.txMsTotal * kTxFramesPerSecond / 1000 * kTxBytesPerFrame);
      r.rxByteCount = static_cast<std::uint32_t>(state_.rxMsTotal * kRxFramesPerSecond / 1000 * kRxBytesPerFrame);
      return ToPayload(EncodeLinkStatus(r));
    }
    case OID_CARD_COUNTRY_REGION:
      return U32Payload(state_.region | (scenario_.card.regionFixed ? kRegionFixedBit : 0));
    case OID_CARD_RADIO:
      return U32Payload(state_.softwareRadio ? 1 : 0);
    case OID_CARD_WIRELESS_MODE:
      return U32Payload(state_.wirelessMode);
    case OID_CARD_ADVANCED_CONFIG: {
      AdvancedConfigRecord r;
      r.txBurst = state_.advanced[0];
      r.turboRate = state_.advanced[1];
      r.bgProtection = state_.advanced[2];
      r.shortSlot = state_.advanced[3];
      r.adhocOfdm = state_.advanced[4];
      r.hardwareRadio = hardwareRadio_ ? 1 : 0;
      r.internalError = scenario_.card.internalError;
      return ToPayload(EncodeAdvancedConfig(r));
    }
    case OID_CARD_TX_POWER: {
      Payload out(4);
      WriteI32Le(out, 0, state_.txPower);
      return out;
    }
    case OID_CARD_EEPROM_VERSION:
      return Payload{scenario_.card.eepromVersion[0], scenario_.card.eepromVersion[1], 0, 0};
    case OID_CARD_NOISE_LEVEL:
      return U32Payload(static_cast<std::uint32_t>(NoiseDbm(now) + kNoiseOffsetDbm));
    case OID_CARD_RX_RATE_INDEX: {
      std::uint32_t index = 0;
      if (linked) {
        const int rssi = CurrentRssi();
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

platform::AnswerFrame SimCard::Handle(const platform::RequestFrame& request) {
  std::lock_guard<std::mutex> lock(mutex_);
  Sync();
  platform::AnswerFrame answer;
  if (request.payload.size() > platform::kMaxFramePayload) return answer;

  if (request.oid & OID_SET_FLAG) {
    const std::uint32_t oid = request.oid | OID_SET_FLAG;
    bool refused = false;
    auto pending = refusals_.find(oid);
    if (pending != refusals_.end()) {
      refused = true;
      if (--pending->second == 0) refusals_.erase(pending);
    } else {
      refused = !HandleSet(oid, request.payload);
    }
    trace_.Add({request.oid, request.payload, refused});
    answer.success = !refused;
    answer.bytesReturned = refused ? 0 : static_cast<std::uint32_t>(request.payload.size());
    return answer;
  }

  std::optional<Payload> data = Answer(request.oid);
  // The caller's buffer must hold the whole answer.
  if (!data || data->size() > request.payload.size()) return answer;
  answer.success = true;
  answer.bytesReturned = static_cast<std::uint32_t>(data->size());
  answer.payload = std::move(*data);
  return answer;
}

std::vector<std::string> SimCard::TraceLines() const {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<std::string> lines;
  lines.reserve(trace_.entries().size());
  for (const TraceEntry& entry : trace_.entries()) lines.push_back(FormatTraceLine(entry));
  return lines;
}

SetTrace SimCard::TraceSnapshot() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return trace_;
}

void SimCard::ClearTrace() {
  std::lock_guard<std::mutex> lock(mutex_);
  trace_.Clear();
}

void SimCard::RefuseNextSets(std::uint32_t oid, std::uint32_t count) {
  std::lock_guard<std::mutex> lock(mutex_);
  const std::uint32_t flagged = oid | OID_SET_FLAG;
  if (count == 0)
    refusals_.erase(flagged);
  else
    refusals_[flagged] = count;
}

bool SimCard::SetSignal(const MacAddress& bssid, int dbm) {
  std::lock_guard<std::mutex> lock(mutex_);
  Sync();
  const bool known = std::any_of(scenario_.networks.begin(), scenario_.networks.end(),
                                 [&](const ScenarioNetwork& n) { return n.bssid == bssid; });
  if (!known) return false;
  signalOverrides_[bssid] = dbm;
  Sync();  // a network pushed out of range loses its link now
  return true;
}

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
  state_ = DriverState{};
  state_.region = static_cast<std::uint32_t>(scenario_.card.region);
  ownCell_ = ScenarioNetwork{};
}

bool SimCard::AuthorizePort() {
  std::lock_guard<std::mutex> lock(mutex_);
  Sync();
  if (state_.awaitingPort < 0 || !RadioOn()) return false;
  const int index = state_.awaitingPort;
  const ScenarioNetwork& net = scenario_.networks[static_cast<std::size_t>(index)];
  BringUp(index, true, SsidRecordOf(net.ssid));
  if (!net.UsesPsk()) state_.extraInfo = kInfoEapSucceeded;
  return true;
}

bool SimCard::LinkUp() {
  std::lock_guard<std::mutex> lock(mutex_);
  Sync();
  return state_.link.up;
}

bool SimCard::AwaitingPortAuthorization() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return state_.awaitingPort >= 0;
}

}  // namespace tessaly::sim
