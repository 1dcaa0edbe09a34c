#pragma once
// The connection command queue: every change of the card's connection (scan,
// activation, join by SSID or BSSID) is enqueued here and turned into the
// ordered driver writes that make it. A scan is the one asynchronous step:
// it is started, and 2100 ms later (timer 2) its result is fetched before the
// queue goes on.
//
// The command being processed is taken out of the waiting list for the time
// of its processing but still counts as the head: a command enqueued from a
// nested message loop (the one-time password dialog of an 802.1X start)
// waits behind it and can neither replace nor free it.
#include <array>
#include <chrono>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "driver/card_state.h"
#include "driver/oid_catalog.h"
#include "driver/oid_channel.h"
#include "platform/registry.h"
#include "platform/timer_service.h"
#include "profiles/activation_sink.h"
#include "profiles/connect_request.h"
#include "shell/authentication_control.h"
#include "shell/wep_error_check.h"

namespace tessaly::shell {

enum CommandCode : std::uint32_t {
  kCommandScan = 0,
  kCommandActivate = 1,
  kCommandJoinSsid = 2,
  kCommandJoinBssid = 3,
};

using Bssid = std::array<std::uint8_t, profiles::kBssidSize>;

struct QueuedCommand {
  std::uint32_t code = kCommandScan;
  // Scan and unknown codes: none. Activation: the request the queue owns.
  // Joins: private copies of the SSID record and BSSID, so the caller's
  // lifetime does not matter.
  std::variant<std::monostate, std::unique_ptr<profiles::ConnectRequest>, driver::SsidRecord, Bssid> data;

  static QueuedCommand Scan();
  static QueuedCommand Activate(std::unique_ptr<profiles::ConnectRequest> request);
  static QueuedCommand JoinSsid(const driver::SsidRecord& ssid);
  static QueuedCommand JoinBssid(const Bssid& bssid);
  static QueuedCommand WithCode(std::uint32_t code);  // no data

  const profiles::ConnectRequest* Request() const;
};

class CommandQueue final : public profiles::ActivationSink {
 public:
  static constexpr std::chrono::milliseconds kScanFetchDelay{2100};

  CommandQueue(driver::OidChannel& channel, driver::CardState& card, AuthenticationControl& authentication,
               WepErrorCheck& wepCheck, platform::TimerService& timers, platform::Registry& registry);
  ~CommandQueue() override;
  CommandQueue(const CommandQueue&) = delete;
  CommandQueue& operator=(const CommandQueue&) = delete;

  // True when the queue now holds exactly one command (the caller then runs
  // the queue). A command being processed counts as held.
  bool EnqueueCommand(QueuedCommand command);
  void RunCommandQueue();
  void RequestScan();
  void EnqueueActivation(std::unique_ptr<profiles::ConnectRequest> request) override;

  // What timer 2 does after it stopped itself; runs the queue by default.
  // The tray controller routes it through its poll.
  void SetScanFetchHandler(std::function<void()> handler) { scanFetchHandler_ = std::move(handler); }
  bool ScanFetchTimerRunning() const { return scanTimerId_ != 0; }

  // The sets of the latest activation the card refused on every try, oldest
  // first (with whatever else was refused since it began). Complete once the
  // channel has no retries pending.
  std::vector<driver::RefusedSet> RefusedActivationSets() const;

  // Every activation sent, by whichever program on this system root, first
  // leaves a token of its own in the adapter key. Finding another token there
  // means a later activation has reconfigured the card since ours.
  static constexpr const char* kActivationTokenValue = "ActivationToken";
  // Written just before the token: 1 when that activation arms the WEP-error
  // check (WepCheckApplies), so another program can watch its keys too.
  static constexpr const char* kActivationWepCheckValue = "ActivationWepCheck";
  bool ActivationTakenOver();

  // Deep copy of the most recent activation enqueued; null before the first.
  const profiles::ConnectRequest* LastActivation() const { return lastActivation_.get(); }
  // How many activations were enqueued so far, so that a caller can tell a
  // new one from those it sent itself.
  std::uint64_t ActivationsEnqueued() const { return activationsEnqueued_; }

  // Waiting commands, head first (without the one being processed).
  const std::deque<QueuedCommand>& Waiting() const { return waiting_; }
  std::size_t Size() const { return waiting_.size() + (processing_ ? 1 : 0); }
  // Frees every waiting command (exit); the last activation stays.
  void Clear() { waiting_.clear(); }

 private:
  void StartScanFetchTimer();
  void StopScanFetchTimer();
  void OnScanFetchTimer();
  void FetchScanResult();
  void Process(QueuedCommand& command);
  void Activate(profiles::ConnectRequest& request);
  void SendKeys(profiles::ConnectRequest& request);
  void SendRadioMode(const profiles::ConnectRequest& request);
  void SendAdapterSettings(const profiles::ConnectRequest& request);
  void JoinSsid(const driver::SsidRecord& ssid);
  void JoinBssid(const Bssid& bssid);
  void ClaimCard();

  driver::OidChannel& channel_;
  driver::CardState& card_;
  AuthenticationControl& authentication_;
  WepErrorCheck& wepCheck_;
  platform::TimerService& timers_;
  platform::Registry& registry_;
  std::function<void()> scanFetchHandler_;
  platform::TimerId scanTimerId_ = 0;

  std::deque<QueuedCommand> waiting_;
  bool processing_ = false;  // a command is out of waiting_, at the logical head
  bool running_ = false;     // RunCommandQueue is on the stack
  std::unique_ptr<profiles::ConnectRequest> lastActivation_;
  std::uint64_t activationsEnqueued_ = 0;
  std::optional<std::uint64_t> activationMark_;  // refusal mark when the latest activation began
  std::string activationToken_;                  // empty until one was written
};

// The lock file every program of a system root holds while it sends an
// activation, so that activations of several programs do not interleave.
std::filesystem::path ActivationLockFile();

// Whether an activation arms the WEP-error check: WEP encryption with Open or
// Shared authentication in infrastructure. Narrower than static WEP keys
// (UsesStaticWep), which Shared authentication alone already sends.
bool WepCheckApplies(const profiles::ConnectRequest& request);

// "OID_802_11_SSID (0x0D810102) after 3 tries": a refused set as the user
// reads it, by its catalog name where it has one.
std::string RefusedSetText(const driver::RefusedSet& refused);

// The percent sent for a transmit power choice (-1: full, automatic).
using profiles::TxPowerPercent;

}  // namespace tessaly::shell
