#pragma once
// The simulated card: driver and radio world behind the device socket. It
// answers every OID of the catalog from the scenario, scans, associates when
// what was sent matches a network, moves counters and signal with time, and
// records every set it receives. One mutex guards the whole world, so the
// device thread and the control thread may call in at any time.
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "card/scenario.h"
#include "card/set_trace.h"
#include "card/time_source.h"
#include "cardside/card_settings.h"
#include "platform/socket_transport.h"

namespace tessaly::sim {

inline constexpr std::chrono::milliseconds kScanTime{1500};
// Networks weaker than this are out of range: not seen, and a link to one drops.
inline constexpr int kOutOfRangeDbm = -95;

class SimCard {
 public:
  SimCard(Scenario scenario, const TimeSource& clock, std::size_t traceLimitBytes = kDefaultTraceLimitBytes);

  // One driver request: a query (OID without the set flag) or a set.
  platform::AnswerFrame Handle(const platform::RequestFrame& request);

  // Control operations.
  std::vector<std::string> TraceLines() const;  // the kept sets' lines
  // A copy taken under the lock, so that writing it out never holds the
  // card up.
  SetTrace TraceSnapshot() const;
  void ClearTrace();
  // Refuse the next `count` sets of `oid` (either form); 0 cancels.
  void RefuseNextSets(std::uint32_t oid, std::uint32_t count);
  // Pins a network's signal; false when no network has that BSSID.
  bool SetSignal(const MacAddress& bssid, int dbm);
  void SetHardwareRadio(bool on);
  // The card was pulled and put back: the driver starts afresh (link, keys,
  // settings, scan list); the world, the trace and the refusals stay.
  void Restart();
  // The supplicant reports the port authorised after its handshake: a link
  // waiting on a WPA/WPA2/802.1X network comes up. False when none waits.
  bool AuthorizePort();
  // The supplicant's handshake (port_authorization.cpp): `judge` sees the
  // WPA-family network whose port waits (authorized false) or is open (true);
  // a waiting port opens when it returns true. False when there is none.
  bool WithSupplicantPort(const std::function<bool(const ScenarioNetwork&, bool authorized)>& judge);

  // Observation, for tests and the control replies.
  bool LinkUp();
  bool AwaitingPortAuthorization() const;

 private:
  struct Link {
    bool up = false;
    int network = -1;        // index into the scenario, -1 for our own ad hoc cell
    bool framesFlow = true;  // false: a wrong WEP key, nothing decrypts
    std::uint64_t sinceMs = 0;
  };

  enum class JoinOutcome { Up, UpWithoutFrames, AwaitPort, Refused };
  struct JoinResult {
    JoinOutcome outcome = JoinOutcome::Refused;
    std::uint32_t failure = driver::kInfoAssociationFailed;
  };

  // Driver state that a restart resets.
  struct DriverState {
    cardside::CardSettings settings;
    bool softwareRadio = true;
    std::uint32_t extraInfo = driver::kInfoLinkDown;
    std::array<std::uint8_t, 36> joinedSsid{};  // NDIS_802_11_SSID of the link
    Link link;
    int awaitingPort = -1;
    // Scans
    std::optional<std::uint64_t> scanDoneAtMs;
    std::vector<std::uint8_t> scanList;  // empty until a scan completes
    // Counters, in milliseconds of link time since the last reset / ever.
    std::uint64_t txMs = 0, rxMs = 0, txMsTotal = 0, rxMsTotal = 0;
  };

  std::uint64_t NowMs() const;
  void Sync();
  void FinishScan(std::uint64_t atMs);
  bool RadioOn() const;
  bool Visible(int index, std::uint64_t atMs) const;
  int RssiOf(int index, std::uint64_t atMs) const;
  int CurrentRssi() const;
  int NoiseDbm(std::uint64_t atMs) const;

  bool HandleSet(std::uint32_t oid, const std::vector<std::uint8_t>& payload);
  cardside::CardAbilities Abilities() const;
  std::optional<std::vector<std::uint8_t>> Answer(std::uint32_t oid);

  void JoinBySsid(const std::array<std::uint8_t, 36>& ssidRecord);
  void JoinByBssid(const MacAddress& bssid);
  void Join(const std::vector<int>& candidates, const std::array<std::uint8_t, 36>& ssidRecord);
  JoinResult Evaluate(const ScenarioNetwork& network) const;
  void BringUp(int network, bool framesFlow, const std::array<std::uint8_t, 36>& ssidRecord);
  void DropLink(std::uint32_t why);
  bool ModeAccepts(const ScenarioNetwork& network) const;
  const ScenarioNetwork& OwnCell() const { return ownCell_; }
  const ScenarioNetwork* LinkedNetwork() const;

  mutable std::mutex mutex_;
  const Scenario scenario_;
  const TimeSource& clock_;
  DriverState state_;
  ScenarioNetwork ownCell_;  // the ad hoc cell this card started, when it started one
  std::uint64_t lastSyncMs_ = 0;
  bool hardwareRadio_;
  std::map<MacAddress, int> signalOverrides_;
  std::map<std::uint32_t, std::uint32_t> refusals_;
  SetTrace trace_;
};

}  // namespace tessaly::sim
