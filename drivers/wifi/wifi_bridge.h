#pragma once
// The card's driver over a Linux wireless interface: answers the OIDs of the
// catalog by driving wpa_supplicant and reading the interface. Queries are
// answered from what the last Refresh saw, refreshed first when that is
// older than kViewFreshFor (the supplicant's events refresh it as the link
// changes, so a quiet link costs no round trip at all); sets and the scan
// list talk to the supplicant.
// Every set is checked and kept by the rule every card follows
// (cardside/card_settings.h); records the hardware has no counterpart for
// (TX burst, B/G protection, short slot, CCX, preamble, power modes,
// thresholds, rates, transmit power) are only read back.
//
// The supplicant library hands key material and 802.1X credentials over the
// same control-line protocol the simulated card speaks ("auth status ..."),
// so one library serves both kinds of card.
#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "cardline/control_wire.h"
#include "cardside/card_settings.h"
#include "platform/socket_transport.h"
#include "wifi/linux_interface.h"
#include "wifi/network_block.h"
#include "wifi/wpa_control.h"

namespace tessaly::wifi {

// How old a query's answer may be. What changes the link (joined, lost, a
// key refused) arrives as an event and refreshes the view at once; only the
// readings without events (signal level, counters, the radio switch) wait
// for a query, and one second keeps them as fresh as the utility shows them
// (its status poll runs every 2 s) while the burst of queries one status
// command makes is answered from a single refresh.
inline constexpr std::chrono::milliseconds kViewFreshFor{1000};

using SteadyNow = std::function<std::chrono::steady_clock::time_point()>;

// What the last refresh saw of the supplicant and the interface.
struct LinkView {
  bool reachable = false;         // the supplicant answered
  std::string unreachableReason;  // why it did not, when it did not
  std::string supplicantSocket;   // the socket tried ("" when not known)
  bool connected = false;
  Mac bssid{};
  std::string ssid;
  std::uint32_t frequencyMhz = 0;
  std::int32_t rssiDbm = -100;
  std::int32_t noiseDbm = -95;
  std::uint32_t linkMbps = 0;
  bool rejected = false;  // the supplicant gave up on our block's key or credentials
  std::optional<Mac> address;
  InterfaceCounters counters;
  std::optional<RadioSwitches> radio;
};

class WifiBridge {
 public:
  // `privateFolder` is where the files the supplicant reads are written
  // (the trusted roots of a server check, a client certificate and its
  // key): a folder only root may enter, made on first use
  // (platform::PrivateFolder).
  // `now` is the clock the view's age is measured by.
  WifiBridge(WpaControl& wpa, SystemInterface& system, std::filesystem::path privateFolder,
             SteadyNow now = std::chrono::steady_clock::now);

  platform::AnswerFrame Handle(const platform::RequestFrame& request);
  // Asks the supplicant (STATUS, SIGNAL_POLL, LIST_NETWORKS) and reads the
  // interface. When the supplicant comes back after going away, the network
  // it was told to join is handed to it again.
  void Refresh();
  // The supplicant went away (it exited, or its socket failed): the card
  // reads as not ready for `reason`, and a supplicant that comes back is
  // handed the network again, since it knows none of our blocks.
  void SupplicantLost(const std::string& reason);
  // Counts the refreshes begun so far; WaitUntilReachable waits for one
  // begun after such a count.
  std::uint64_t RefreshesBegun() const;
  // Waits until a refresh begun after `afterRefresh` found the supplicant
  // reachable, or `deadline`. True when it did.
  bool WaitUntilReachable(std::uint64_t afterRefresh, std::chrono::steady_clock::time_point deadline);
  // One line of the card's control socket: "auth status [credentials]".
  cardline::ControlReply HandleControlLine(const std::string& line);

  LinkView View() const;

 private:
  // What the sets left, read by queries beside the link.
  struct Stored {
    cardside::CardSettings settings;
    // Of the activation, for the extra-info code.
    bool joinFailed = false;
    bool eapBlock = false;
    InterfaceCounters counterBase;  // what a counter reset left
  };

  // Refreshes first when the view is older than kViewFreshFor. With mutex_ not held.
  void RefreshIfStale();
  // With mutex_ held, so refreshes are numbered in the order they ask the
  // supplicant: the number of this one.
  std::uint64_t BeginRefresh();
  // With mutex_ held: `next` becomes the view, taken by the refresh that
  // began as number `begun`.
  void PublishView(LinkView next, std::uint64_t begun);
  bool HandleSet(std::uint32_t oid, const std::vector<std::uint8_t>& payload);
  cardside::CardSettings Settings() const;
  std::optional<std::vector<std::uint8_t>> Answer(std::uint32_t oid, const LinkView& view, const Stored& stored);
  std::vector<std::uint8_t> ScanList();

  // With mutex_ held.
  void Join(const std::string& ssid, const std::optional<Mac>& bssid);
  bool SendBlock(const NetworkBlock& block);
  enum class Handover { Done, Refused, MethodNotCarried, NoClientCertificate };
  Handover ApplyCredentials(const cardline::PortCredentials& credentials);
  // Writes the trusted roots `check` names to the private folder; false
  // (with the reason on stderr) when none is found or the file cannot be
  // written.
  bool WriteServerRoots(const cardline::ServerCheck& check);
  // Writes the personal certificate with this thumbprint and its key to the
  // private folder.
  Handover WriteClientCert(const std::vector<std::uint8_t>& thumbprint, ClientCertFiles& files);
  // What the card answers for credentials it could not hand over.
  static cardline::PortVerdict VerdictOf(Handover handover);
  bool Ok(const std::string& command);
  // Our block is one the supplicant gave up on (a wrong key, an EAP
  // failure); it is disabled then.
  bool BlockRefused();
  static std::uint32_t ExtraInfo(const LinkView& view, const Stored& stored);

  WpaControl& wpa_;
  SystemInterface& system_;
  std::filesystem::path privateFolder_;
  SteadyNow now_;

  std::mutex refreshMutex_;                // one refresh on behalf of the clients at a time
  mutable std::mutex mutex_;               // the supplicant socket and everything below
  std::optional<std::string> wantedSsid_;  // what the last SSID or BSSID set asked for
  std::optional<Mac> wantedBssid_;
  int blockId_ = -1;
  BlockKind blockKind_ = BlockKind::Open;
  std::optional<std::string> appliedCredentials_;  // encoded, to notice a change
  std::optional<cardline::PortCredentials> credentials_;

  mutable std::mutex viewMutex_;  // what queries read; never held across a supplicant request
  LinkView view_;
  Stored stored_;
  std::optional<std::chrono::steady_clock::time_point> viewTakenAt_;  // none: never refreshed, or lost
  std::uint64_t refreshesBegun_ = 0;
  std::uint64_t viewBegunAt_ = 0;        // the count when the view's refresh began
  std::condition_variable viewChanged_;  // with viewMutex_
};

}  // namespace tessaly::wifi
