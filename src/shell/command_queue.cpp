/*
 * Turns queued scans, activations and joins into ordered OID writes on the card's channel.
 * EnqueueCommand merges a new command with the waiting ones and reports whether the caller has to
 * start RunCommandQueue, which works from the head until the list is empty or a scan has been
 * started. A started scan ends that run with card_.scanPending set; the timer later leads back
 * into RunCommandQueue, which fetches the list and carries on. An activation also leaves a flag
 * and a token in the registry, by which other programs sharing the card notice each other.
 */
#include "shell/command_queue.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <utility>
#include <vector>

#include "driver/adapter_discovery.h"
#include "driver/card_queries.h"
#include "platform/byte_order.h"
#include "platform/system_root.h"
#include "security/key_rules.h"

namespace tessaly::shell {

namespace {

// Repeats may still be pending when Set returns, so the code here goes on without looking at the
// outcome; RefusedActivationSets tells afterwards what failed.
constexpr int kTries = 3;
constexpr int kSingleTry = 1;
// Major version in the high byte, minor in the low one: 5.1. A driver reporting 0x0500 compares
// lower and is not sent OID_CARD_AC_POWER_CAM.
constexpr std::uint16_t kNdis51 = 0x0501;
// The channel frequency follows three 32-bit fields in the configuration record (length, beacon
// period, ATIM window): 3 * 4 = 12 bytes.
constexpr std::size_t kDsConfigOffset = 12;

// Unique across the programs sharing a registry: the process, a count within
// it, and a random part against a reused process id.
std::string NewActivationToken() {
  // The salt is drawn on the first call and then reused, so within one process it is the count
  // alone that makes tokens differ.
  static std::uint64_t count = 0;
  static const std::uint64_t salt = [] {
    std::random_device device;
    return (static_cast<std::uint64_t>(device()) << 32) ^ device();
  }();
  // The longest text fits: 20 characters for the process id, 20 for the count, 16 for the salt and
  // 2 dashes make 58, plus the terminating zero.
  char token[64];
  std::snprintf(token, sizeof token, "%ld-%llu-%016llx", static_cast<long>(::getpid()),
                static_cast<unsigned long long>(++count), static_cast<unsigned long long>(salt));
  return token;
}

}  // namespace

std::string RefusedSetText(const driver::RefusedSet& refused) {
  char hex[16];
  std::snprintf(hex, sizeof hex, "0x%08X", refused.oid);
  const std::string name = driver::OidName(refused.oid);
  const std::string oid = name.empty() ? std::string(hex) : name + " (" + hex + ")";
  return oid + " after " + std::to_string(refused.tries) + (refused.tries == 1 ? " try" : " tries");
}

QueuedCommand QueuedCommand::Scan() {
  return WithCode(kCommandScan);
}

QueuedCommand QueuedCommand::Activate(std::unique_ptr<profiles::ConnectRequest> request) {
  QueuedCommand command;
  command.code = kCommandActivate;
  command.data = std::move(request);
  return command;
}

QueuedCommand QueuedCommand::JoinSsid(const driver::SsidRecord& ssid) {
  QueuedCommand command;
  command.code = kCommandJoinSsid;
  command.data = ssid;
  return command;
}

QueuedCommand QueuedCommand::JoinBssid(const Bssid& bssid) {
  QueuedCommand command;
  command.code = kCommandJoinBssid;
  command.data = bssid;
  return command;
}

QueuedCommand QueuedCommand::WithCode(std::uint32_t code) {
  QueuedCommand command;
  command.code = code;
  return command;
}

// Null in two cases: the command carries another kind of data, or it is an activation whose
// pointer is empty, as it is after the request was moved out.
const profiles::ConnectRequest* QueuedCommand::Request() const {
  const auto* request = std::get_if<std::unique_ptr<profiles::ConnectRequest>>(&data);
  return request ? request->get() : nullptr;
}

CommandQueue::CommandQueue(driver::OidChannel& channel, driver::CardState& card, AuthenticationControl& authentication,
                           WepErrorCheck& wepCheck, platform::TimerService& timers, platform::Registry& registry)
    : channel_(channel),
      card_(card),
      authentication_(authentication),
      wepCheck_(wepCheck),
      timers_(timers),
      registry_(registry) {}

// The timer callback captures this, so it must not outlive the queue.
CommandQueue::~CommandQueue() {
  StopScanFetchTimer();
}

bool CommandQueue::EnqueueCommand(QueuedCommand command) {
  // The copy is made before the merging below moves the request away. An activation merged into a
  // waiting one is counted too, so the count can exceed the number of activations sent.
  if (command.code == kCommandActivate) {
    if (const profiles::ConnectRequest* request = command.Request()) {
      lastActivation_ = std::make_unique<profiles::ConnectRequest>(profiles::CopyConnectRequest(*request));
      ++activationsEnqueued_;
    }
  }

  if (Size() == 0) {
    waiting_.push_back(std::move(command));
    return true;
  }

  // Walk from the newest waiting entry to the oldest. The entry being
  // processed is not in waiting_, so it is never merged away.
  bool taken = false;
  // A new scan goes to the tail and older ones disappear: [scan, join] becomes [join, scan]. erase
  // invalidates the other deque iterators, so the walk continues from its return value, and the
  // next decrement lands on the entry before the erased one.
  if (command.code == kCommandScan) {
    for (auto it = waiting_.end(); it != waiting_.begin();) {
      --it;
      if (it->code == kCommandScan) it = waiting_.erase(it);
    }
  } else if (command.code == kCommandActivate) {
    // The newest waiting activation keeps its place but gets the new request, and older ones are
    // dropped: with A3 arriving, [A1, join, A2] becomes [join, A3]. Joins and scans keep their
    // relative order.
    for (auto it = waiting_.end(); it != waiting_.begin();) {
      --it;
      if (it->code != kCommandActivate) continue;
      if (!taken) {
        it->data = std::move(command.data);
        taken = true;
      } else {
        it = waiting_.erase(it);
      }
    }
  }
  if (!taken) waiting_.push_back(std::move(command));
  // Also true when a new scan replaced the only waiting one. If that scan was already started, the
  // caller's run stops the timer and fetches the result at once.
  return Size() == 1;
}

void CommandQueue::RequestScan() {
  if (EnqueueCommand(QueuedCommand::Scan())) RunCommandQueue();
}

void CommandQueue::EnqueueActivation(std::unique_ptr<profiles::ConnectRequest> request) {
  if (EnqueueCommand(QueuedCommand::Activate(std::move(request)))) RunCommandQueue();
}

void CommandQueue::RunCommandQueue() {
  // A nested call (from a dialog opened while a command is processed) leaves
  // the work to the run already on the stack.
  if (running_) return;
  running_ = true;

  if (card_.scanPending) {
    card_.scanPending = false;
    StopScanFetchTimer();
    FetchScanResult();
    // The head is the scan that set the flag, or a newer scan request merged
    // into it. Anything else that reached the head (a scan request removed
    // the pending entry while other commands waited) must still run.
    if (!waiting_.empty() && waiting_.front().code == kCommandScan) waiting_.pop_front();
  }

  while (!waiting_.empty()) {
    if (waiting_.front().code == kCommandScan) {
      channel_.Set(driver::OID_802_11_BSSID_LIST_SCAN, {}, kTries);
      card_.scanPending = true;
      StartScanFetchTimer();
      break;  // the scan stays at the head until its result is fetched
    }
    // Moved onto the stack before the pop, so nothing enqueued during Process can reach it.
    // processing_ keeps Size() counting it, and a nested EnqueueCommand therefore returns false.
    QueuedCommand command = std::move(waiting_.front());
    waiting_.pop_front();
    processing_ = true;
    Process(command);
    processing_ = false;
  }

  running_ = false;
}

void CommandQueue::StartScanFetchTimer() {
  StopScanFetchTimer();
  scanTimerId_ = timers_.Start(kScanFetchDelay, [this](platform::TimerId) { OnScanFetchTimer(); });
}

// An id of 0 means that no timer runs, which makes repeated stops harmless and lets
// StartScanFetchTimer keep at most one timer.
void CommandQueue::StopScanFetchTimer() {
  if (scanTimerId_ == 0) return;
  timers_.Stop(scanTimerId_);
  scanTimerId_ = 0;
}

// The timer is stopped before the handler, not after: the run may start another scan with a new
// timer, which a later stop would cancel.
void CommandQueue::OnScanFetchTimer() {
  StopScanFetchTimer();  // one shot
  if (scanFetchHandler_) {
    scanFetchHandler_();
  } else {
    RunCommandQueue();
  }
}

void CommandQueue::FetchScanResult() {
  // Copied over rather than swapped, so views of the buffer stay valid.
  const auto result = driver::QueryBssList(channel_);
  // A failed query keeps the previous list; the scan command is finished all the same.
  if (!result) return;
  card_.bssListBuffer.resize(result->size());
  std::copy(result->begin(), result->end(), card_.bssListBuffer.begin());
}

void CommandQueue::Process(QueuedCommand& command) {
  switch (command.code) {
    case kCommandActivate: {
      // Runs even for an activation without a request. supplicantInUse starts out false and is set
      // again only on the 802.1X and pre-shared key paths.
      authentication_.StopAuthentication();
      card_.supplicantInUse = false;
      auto* request = std::get_if<std::unique_ptr<profiles::ConnectRequest>>(&command.data);
      if (request && *request) Activate(**request);
      break;
    }
    case kCommandJoinSsid:
      if (const auto* ssid = std::get_if<driver::SsidRecord>(&command.data)) JoinSsid(*ssid);
      break;
    case kCommandJoinBssid:
      if (const auto* bssid = std::get_if<Bssid>(&command.data)) JoinBssid(*bssid);
      break;
    default:
      break;  // unknown codes are dropped
  }
}

// Baselines are taken after the set, so that they date from this join. A join writes no activation
// token and leaves lastActivation_ alone.
void CommandQueue::JoinSsid(const driver::SsidRecord& ssid) {
  card_.wepError = false;
  channel_.Set(driver::OID_802_11_SSID, driver::EncodeSsid(ssid), kTries);
  if (wepCheck_.IsActive()) wepCheck_.TakeBaselines();
}

void CommandQueue::JoinBssid(const Bssid& bssid) {
  card_.wepError = false;
  channel_.Set(driver::OID_802_11_BSSID, bssid, kTries);
  if (wepCheck_.IsActive()) wepCheck_.TakeBaselines();
}

std::vector<driver::RefusedSet> CommandQueue::RefusedActivationSets() const {
  if (!activationMark_) return {};
  return channel_.RefusedSince(*activationMark_);
}

void CommandQueue::ClaimCard() {
  // Cleared first, so that a missing key path or a failed write leaves no token of an earlier
  // activation to compare; ActivationTakenOver then answers false.
  activationToken_.clear();
  if (card_.adapterKeyPath.empty()) return;
  std::string token = NewActivationToken();
  if (registry_.SetText(platform::RegRoot::LocalMachine, card_.adapterKeyPath, kActivationTokenValue, token)) {
    activationToken_ = std::move(token);
  }
}

bool CommandQueue::ActivationTakenOver() {
  if (activationToken_.empty()) return false;
  // A value that is missing or cannot be read does not count as a takeover; only a different token
  // does.
  const auto current = registry_.GetText(platform::RegRoot::LocalMachine, card_.adapterKeyPath, kActivationTokenValue);
  return current && *current != activationToken_;
}

// Sends the settings and keys first and the BSSID or SSID last, so the card has its whole
// configuration when it is told what to join. The request is changed on the way: the preamble may
// be overwritten and sent keys are dropped. lastActivation_ is a separate copy and keeps what was
// enqueued.
void CommandQueue::Activate(profiles::ConnectRequest& request) {
  using namespace driver;
  using profiles::CodeValue;
  // Taken before the first set, so that refusals of earlier work stay out of
  // RefusedActivationSets.
  activationMark_ = channel_.RefusalMark();
  if (!card_.adapterKeyPath.empty()) {
    registry_.SetDword(platform::RegRoot::LocalMachine, card_.adapterKeyPath, kActivationWepCheckValue,
                       WepCheckApplies(request) ? 1 : 0);
  }
  ClaimCard();
  // Keeps the check from running while the settings change; it is armed or disarmed again at the
  // end.
  wepCheck_.StopTimer();

  if (request.disassociateFirst != 0) channel_.Set(OID_802_11_DISASSOCIATE, {}, kTries);
  channel_.SetU32(OID_802_11_INFRASTRUCTURE_MODE, CodeValue(request.networkType), kTries);
  // In a BSS the access point decides the preamble.
  if (request.networkType == profiles::NetworkType::Infrastructure)
    request.preambleType = profiles::Preamble::Automatic;
  channel_.SetU32(OID_CARD_PREAMBLE, CodeValue(request.preambleType), kTries);
  channel_.SetU32(OID_802_11_RTS_THRESHOLD, request.rtsThresh, kTries);
  channel_.SetU32(OID_802_11_FRAGMENTATION_THRESHOLD, request.fragThresh, kTries);
  channel_.SetU32(OID_802_11_AUTHENTICATION_MODE, static_cast<std::uint32_t>(CodeValue(request.authenType)), kTries);
  channel_.SetU32(OID_802_11_ENCRYPTION_STATUS, CodeValue(request.encryption), kTries);
  channel_.SetU32(OID_CARD_TX_POWER, static_cast<std::uint32_t>(TxPowerPercent(request.txPower)), kTries);

  authentication_.Set8021xValues();
  // Without a selected adapter context the 802.1X session is skipped, but the remaining settings
  // are still sent.
  if (authentication_.IsAvailable() && profiles::UsesDot1x(request)) {
    card_.supplicantInUse = true;
    // May run a modal dialog; the request lives in this run's own command,
    // out of reach of anything enqueued meanwhile.
    authentication_.Start8021xSession(request);
  }

  channel_.Set(OID_CARD_LEAP_CONFIG, security::EncodeLeapConfigBlock(request.leap), kTries);
  SendKeys(request);
  SendRadioMode(request);
  if (request.applyAdapterSettings != 0) SendAdapterSettings(request);

  if (request.useBssid != 0) {
    channel_.Set(OID_802_11_BSSID, request.bssid, kTries);
  } else {
    channel_.Set(OID_802_11_SSID, EncodeSsid(request.ssid), kTries);
  }
  card_.wepError = false;

  if (WepCheckApplies(request)) {
    wepCheck_.Arm();
  } else {
    wepCheck_.Disarm();
  }
}

// Only names the file; the queue itself neither opens nor locks it.
std::filesystem::path ActivationLockFile() {
  return platform::RunFolder() / "activation.lock";
}

bool WepCheckApplies(const profiles::ConnectRequest& request) {
  using profiles::AuthenticationMode;
  // Only where a wrong key shows as frames that go out and never come back.
  const bool openOrShared =
      request.authenType == AuthenticationMode::Open || request.authenType == AuthenticationMode::Shared;
  return openOrShared && request.encryption == profiles::EncryptionStatus::WepEnabled &&
         request.networkType == profiles::NetworkType::Infrastructure;
}

// The branches exclude each other and the first match wins; a request matching none of them sends
// no key here.
void CommandQueue::SendKeys(profiles::ConnectRequest& request) {
  using namespace driver;
  if (profiles::UsesPreSharedKey(request)) {
    card_.supplicantInUse = true;
    authentication_.StartPskSession(request);
  } else if (profiles::UsesWpaNoneKey(request)) {
    // One try only: a refused key must not be written again later.
    if (request.wpaNoneKey) channel_.Set(OID_802_11_ADD_KEY_SET, *request.wpaNoneKey, kSingleTry);
    request.wpaNoneKey.reset();
  } else if (profiles::UsesStaticWep(request)) {
    // Each slot is written, so that no key of an earlier network stays in the card. With only slot
    // 0 filled, that slot is added and the others are removed.
    for (std::size_t slot = 0; slot < profiles::kWepKeyCount; ++slot) {
      auto& key = request.wepKeys[slot];
      if (key) {
        channel_.Set(OID_802_11_ADD_KEY, *key, kTries);
        key.reset();
      } else {
        channel_.Set(OID_802_11_REMOVE_KEY, security::BuildRemoveKeyRecord(static_cast<int>(slot)), kTries);
      }
    }
  }
}

// Ad hoc sends the channel and returns before the power settings, which go out for the other
// network types only.
void CommandQueue::SendRadioMode(const profiles::ConnectRequest& request) {
  using namespace driver;
  if (request.networkType == profiles::NetworkType::AdHoc) {
    // No channel known: the card keeps its own rather than be sent 0 kHz,
    // which no card takes.
    if (request.channelFrequencyKhz == 0) return;
    // A failed query still leaves a well-formed record carrying the channel.
    auto record = EncodeConfiguration(ConfigurationRecord{});
    // Read, change, write back: the card's other configuration fields survive and only the
    // frequency is replaced, for example by 2412000 for channel 1.
    channel_.Query(OID_802_11_CONFIGURATION, record);
    WriteU32Le(record, kDsConfigOffset, request.channelFrequencyKhz);
    channel_.Set(OID_802_11_CONFIGURATION, record, kTries);
    return;
  }
  channel_.SetU32(OID_802_11_POWER_MODE, static_cast<std::uint32_t>(profiles::CodeValue(request.psMode)), kTries);
  if (card_.driverVersion >= kNdis51) channel_.SetU32(OID_CARD_AC_POWER_CAM, request.acPowerCam, kTries);
}

void CommandQueue::SendAdapterSettings(const profiles::ConnectRequest& request) {
  using namespace driver;
  // Comes from the card record, unlike the values below, which come from the request.
  channel_.SetU32(OID_CARD_WIRELESS_MODE, static_cast<std::uint32_t>(card_.currentWirelessMode), kTries);
  channel_.Set(OID_CARD_ADVANCED_CONFIG, request.advancedConfig, kTries);
  channel_.Set(OID_802_11_DESIRED_RATES, request.rates, kTries);
  channel_.SetU32(OID_CARD_CCX2_CONTROL, request.ccx2Control, kTries);
  // The channel plan is refreshed only after the new region was sent.
  if (card_.regionSettable) {
    channel_.SetU32(OID_CARD_COUNTRY_REGION, request.countryRegion, kTries);
    driver::RefreshChannelPlan(card_, channel_, registry_);
  }
}

}  // namespace tessaly::shell
