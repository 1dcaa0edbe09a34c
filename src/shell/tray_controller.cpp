/*
 * Runs the tray icon, its menu, the main sheet and the notifications from a periodic poll of the
 * wireless card. Initialise finds and starts the card; after that OnTimer looks for a lost card
 * again, polls the supplicant and the card, and passes the answers to LinkUp or LinkDownTick, then
 * to NotifyLink. The steps share what they learn through the CardState, which the other services
 * also use. While busy_ is set, ticks and Exit return at once, so nothing changes under an open
 * message or card choice. Destroy cuts the timer callbacks before releasing the rest.
 */
#include "shell/tray_controller.h"

#include <cstdio>
#include <memory>
#include <optional>

#include "driver/oid_catalog.h"
#include "platform/file_lock.h"
#include "platform/scoped_flag.h"
#include "profiles/configuration_activation.h"
#include "profiles/connect_request.h"
#include "resources/dialog_texts.h"
#include "resources/tray_menus.h"
#include "scanlist/signal.h"

namespace tessaly::shell {

using driver::CardState;
namespace menus = resources;
namespace str = resources::str;

namespace {

constexpr int kGoodAbove = 70;
constexpr int kNormalAbove = 40;

bool IsContinuationByte(unsigned char byte) {
  // UTF-8 continuation bytes have 10 as their top two bits: in C3 A9, A9 masks to 80 and is one,
  // while C3 masks to C0 and starts a character.
  return (byte & 0xC0) == 0x80;
}

}  // namespace

// ---------------------------------------------------------------------------
// Pure rules

TrayLook LookOf(TrayState state) {
  switch (state) {
    case TrayState::kGood:
      return {161, str::kTooltipGood};
    case TrayState::kNormal:
      return {156, str::kTooltipNormal};
    case TrayState::kWeak:
      return {159, str::kTooltipWeak};
    case TrayState::kDisconnected:
      return {163, str::kTooltipDisconnected};
    case TrayState::kNotExist:
      return {179, str::kTooltipNotExist};
    case TrayState::kWepError:
      return {204, str::kTooltipWepError};
  }
  // Reached only by a value outside the enumerators.
  return {163, str::kTooltipDisconnected};
}

// A WEP error outranks the signal. Both limits are exclusive: 71 is good, 70 normal, 41 normal, 40
// weak.
TrayState TrayStateOfSignal(int signalPercent, bool wepError) {
  if (wepError) return TrayState::kWepError;
  if (signalPercent > kGoodAbove) return TrayState::kGood;
  if (signalPercent > kNormalAbove) return TrayState::kNormal;
  return TrayState::kWeak;
}

std::string CutToCharacters(std::string_view text, std::size_t maxCharacters) {
  std::size_t characters = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (IsContinuationByte(static_cast<unsigned char>(text[i]))) continue;
    // The cut falls where the next character starts, never inside one: with a limit of 2, the
    // bytes 61 C3 A9 62 are cut at index 3, leaving 61 C3 A9.
    if (characters == maxCharacters) return std::string(text.substr(0, i));
    ++characters;
  }
  return std::string(text);
}

std::string BuildTooltip(std::string_view format, std::string_view ssid) {
  // The SSID is data from the air: it is inserted, never used as a format.
  return CutToCharacters(resources::FillSlot(format, ssid), kMaxTooltipCharacters);
}

// The service managing the card decides before the system version does. Users who are not
// administrators get a plain menu whatever the state, and so do administrators when neither test
// matches.
int ChooseTrayMenu(bool isAdministrator, std::int32_t zeroConfigState, std::int32_t osVersionCode, bool apCapable) {
  if (isAdministrator) {
    if (zeroConfigState == driver::kZeroConfigManagesCard) {
      return apCapable ? menus::kMenuAdminZeroConfigManagesAp : menus::kMenuAdminZeroConfigManages;
    }
    if (osVersionCode == driver::kOsWinXp) {
      return apCapable ? menus::kMenuAdminZeroConfigAvailableAp : menus::kMenuAdminZeroConfigAvailable;
    }
  }
  return apCapable ? menus::kMenuPlainAp : menus::kMenuPlain;
}

std::string InternalErrorMessage(std::uint32_t code, resources::Language language) {
  using resources::FixedMessage;
  const std::string format = resources::FixedMessageText(FixedMessage::InternalCodeFormat, language);
  const std::string label = resources::LoadString(str::kInternalCodeLabel, language);
  // The format is our own constant; the label goes in as an argument.
  const int length = std::snprintf(nullptr, 0, format.c_str(), label.c_str(), code);
  std::string text;
  if (length > 0) {
    // The first snprintf only measured. The extra byte takes the terminating null that the second
    // call writes, and the last resize drops it again.
    text.resize(static_cast<std::size_t>(length) + 1);
    std::snprintf(text.data(), text.size(), format.c_str(), label.c_str(), code);
    text.resize(static_cast<std::size_t>(length));
  }
  // The code is tested as a set of bits, so the EEPROM text is added even when other bits are set,
  // and also when formatting failed and the text is empty.
  if ((code & driver::kInternalErrorEepromMismatch) != 0) {
    text += resources::FixedMessageText(FixedMessage::EepromMismatch, language);
  }
  return text;
}

// ---------------------------------------------------------------------------
// Card finder over the device tree

bool DeviceTreeCardFinder::DiscoverAdapter(CardState& card, const std::function<void(bool)>& busy) {
  discovery_.SetBusyHook(busy);
  const bool found = discovery_.DiscoverAdapter(card);
  // The hook is taken out again because it calls into the caller, which the finder must not do
  // once this call is over.
  discovery_.SetBusyHook({});
  return found;
}

// ---------------------------------------------------------------------------
// The controller

TrayController::TrayController(TrayServices services)
    : view_(services.view),
      timers_(services.timers),
      channel_(services.channel),
      queries_(services.channel),
      card_(services.card),
      registry_(services.registry),
      queue_(services.queue),
      wepCheck_(services.wepCheck),
      activation_(services.activation),
      supplicant_(services.supplicant),
      finder_(services.finder),
      system_(services.system),
      rights_(services.rights),
      language_(services.language),
      activationLock_(services.activationLock),
      zeroConfig_(services.zeroConfigService, services.registry, services.card, services.supplicant,
                  services.activation),
      apMode_(services.registry, services.channel, services.card, services.processStarter, services.programDirectory) {
  // Timers 2 and 3 belong to the queue and the WEP check; their messages
  // come through the poll like the poll's own.
  queue_.SetScanFetchHandler([this] { OnTimer(kScanFetchTimer); });
  wepCheck_.SetTimerHandler([this] { OnTimer(kWepCheckTimer); });
}

TrayController::~TrayController() {
  Destroy();
}

bool TrayController::Discover() {
  // A rediscovery starts without a key, so a failed one leaves none behind.
  card_.adapterKeyPath.clear();
  // The finder raises busy_ through this hook, so ticks that arrive during the search return
  // early.
  const bool found = finder_.DiscoverAdapter(card_, [this](bool busy) { busy_ = busy; });
  if (!found) card_.devicePath.clear();
  // Done after a failure too: the empty path stops the channel from addressing the card that was
  // there before.
  channel_.SetDevicePath(card_.devicePath);
  return found;
}

void TrayController::StartPollTimer() {
  // Stopping first keeps a restart from leaving two poll timers running; an id of 0 means none.
  StopPollTimer();
  pollTimerId_ = timers_.Start(kPollPeriod, [this](platform::TimerId) { OnTimer(kPollTimer); });
}

void TrayController::StopPollTimer() {
  if (pollTimerId_ == 0) return;
  timers_.Stop(pollTimerId_);
  pollTimerId_ = 0;
}

void TrayController::Initialise() {
  card_.bssListBuffer.assign(driver::kBssListBufferSize, 0);
  // Both probes come before the card is started, as the menu choice and the re-sends rely on what
  // they store in card_.
  driver::ProbeOperatingSystem(card_, system_);
  driver::ProbeAdministrator(card_, rights_);
  supplicant_.OpenGlobal();

  cardPresent_ = Discover();
  if (cardPresent_) StartCard(openSheetAfterStartup_);

  StartPollTimer();
  const TrayLook look = LookOf(TrayState::kDisconnected);
  if (view_.AddTrayIcon(look.iconId, resources::LoadString(look.tooltipString, language_))) trayIconAdded_ = true;
  // The icon went up without a tooltip from BuildTooltip, so forgetting the look makes the next
  // ShowTrayState send a complete one.
  lookOnTray_.reset();
}

void TrayController::OnTrayCallback(TrayMouseEvent event) {
  if (busy_) return;
  switch (event) {
    case TrayMouseEvent::kLeftDoubleClick:
      // cardPresent_ dates from the last search; asking the channel as well catches a card pulled
      // out since then.
      if (cardPresent_ && channel_.IsDevicePresent()) OpenMainSheet();
      break;
    case TrayMouseEvent::kRightButtonDown:
      ShowTrayMenu();
      break;
  }
}

void TrayController::ShowTrayMenu() {
  const bool apCapable = apMode_.HasApMode(cardPresent_);
  view_.ShowTrayMenu(ChooseTrayMenu(card_.isAdministrator, card_.zeroConfigState, card_.osVersionCode, apCapable));
}

void TrayController::OnMenuCommand(int command) {
  switch (command) {
    case menus::kCommandLaunch:
      if (!busy_ && cardPresent_ && channel_.IsDevicePresent()) OpenMainSheet();
      break;
    case menus::kCommandExit:
      Exit();
      break;
    case menus::kCommandUseZeroConfig:
      zeroConfig_.UseZeroConfig();
      break;
    case menus::kCommandUseThisUtility:
      ReportActivation(zeroConfig_.UseThisUtility());
      break;
    case menus::kCommandShowNotifications:
      SetNotificationsEnabled(registry_, !NotificationsEnabled(registry_));
      break;
    case menus::kCommandSwitchToAp:
      // While busy the exit cannot happen, and the mode swap must not take
      // the card from a utility that keeps running.
      if (!busy_) apMode_.SwitchToApMode(zeroConfig_, [this] { Exit(); });
      break;
    default:
      break;
  }
}

void TrayController::Exit() {
  if (busy_) return;
  view_.CloseMainSheet();
  // The flag stays set when the removal fails, so another Exit would try again.
  if (trayIconAdded_ && view_.RemoveTrayIcon()) trayIconAdded_ = false;
  lookOnTray_.reset();
  StopPollTimer();
  view_.EndDialog();
}

void TrayController::OpenMainSheet() {
  if (busy_) return;
  if (!cardPresent_) {
    // Ticks that arrive while the message is open find busy_ set and do nothing.
    const platform::ScopedFlag busy(busy_);
    view_.ShowMessage(resources::LoadString(str::kCardNotReady, language_), MessageIcon::kError);
    return;
  }
  if (!view_.MainSheetWindowExists()) view_.CreateMainSheet();
  view_.RaiseMainSheet();
}

void TrayController::SetTrayState(TrayState state) {
  ShowTrayState(state, queries_.Ssid());
}

void TrayController::ShowTrayState(TrayState state, const std::optional<std::string>& ssid) {
  const TrayLook look = LookOf(state);
  // A failed SSID query shows as an empty SSID.
  shownSsid_ = ssid.value_or(std::string());
  // Most ticks find the look as it is: it is not built and handed over again.
  if (!lookOnTray_ || lookOnTray_->state != state || lookOnTray_->ssid != shownSsid_) {
    const std::string tooltip = BuildTooltip(resources::LoadString(look.tooltipString, language_), shownSsid_);
    // Forgotten before the change is tried, so a failed ModifyTrayIcon is repeated at the next
    // tick instead of being taken as shown.
    lookOnTray_.reset();
    if (view_.ModifyTrayIcon(look.iconId, tooltip)) lookOnTray_ = ShownLook{state, shownSsid_};
  }
  // Set outside the comparison, since the sheet may have been opened after the look last changed.
  if (view_.MainSheetWindowExists()) view_.SetMainSheetIcon(look.iconId);
}

void TrayController::EnqueueLastActivation(bool clearAdapterSettings) {
  const profiles::ConnectRequest* last = queue_.LastActivation();
  if (!last) return;
  // The queue keeps its own request, so a copy is sent and the flag below is cleared in that copy
  // alone.
  auto copy = std::make_unique<profiles::ConnectRequest>(profiles::CopyConnectRequest(*last));
  if (clearAdapterSettings) copy->applyAdapterSettings = 0;
  // Our own re-send is no news, unless a new activation is still unseen.
  const bool allSeen = queue_.ActivationsEnqueued() == knownActivations_;
  if (queue_.EnqueueCommand(QueuedCommand::Activate(std::move(copy)))) queue_.RunCommandQueue();
  // With the known and actual counts both at 3, a re-send that makes it 4 moves the known count
  // along, and NotifyLink sees nothing new. With 3 known and 4 enqueued, the gap is left for
  // NotifyLink to find.
  if (allSeen) knownActivations_ = queue_.ActivationsEnqueued();
}

void TrayController::ResendLastActivation() {
  std::optional<platform::FileLock> lock;
  if (!activationLock_.empty()) {
    // A wait of zero keeps the user-interface thread from blocking. The lock lasts until this
    // method returns, so it covers both the takeover check and the enqueue.
    lock.emplace(activationLock_, std::chrono::milliseconds(0));
    if (lock->HeldElsewhere()) return;  // the next tick looks again
  }
  if (queue_.ActivationTakenOver()) return;
  EnqueueLastActivation(true);
}

void TrayController::ReportActivation(profiles::ActivationResult result) {
  // A successful enqueue rearms the message; until then repeated failures to reveal the secrets
  // show it once.
  if (result == profiles::ActivationResult::kEnqueued) secretsMessageShown_ = false;
  if (result != profiles::ActivationResult::kSecretsUnrevealable || secretsMessageShown_) return;
  secretsMessageShown_ = true;
  const platform::ScopedFlag busy(busy_);
  view_.ShowMessage(resources::FixedMessageText(resources::FixedMessage::SecretsUnrevealable, language_),
                    MessageIcon::kError);
}

void TrayController::StartCard(bool openSheet) {
  if (const auto advanced = queries_.AdvancedConfig(); advanced && advanced->internalError != 0) {
    view_.ShowMessage(InternalErrorMessage(advanced->internalError, language_), MessageIcon::kNone);
  }

  apMode_.EnsureApDefaultProfile();

  {
    const platform::ScopedFlag busy(busy_);
    driver::Probe11a(card_, channel_);
    driver::RefreshChannelPlan(card_, channel_, registry_);
    driver::ProbeDriverVersion(card_, channel_);
  }

  card_.radioOn = queries_.RadioOn().value_or(false);

  // Must come before the branch below, which uses the refreshed state to decide whether this
  // program or the service drives the card.
  zeroConfig_.RefreshZeroConfigState();

  if (card_.zeroConfigState != driver::kZeroConfigManagesCard) {
    supplicant_.SelectAdapter();
    RequestScan();
    if (!queue_.LastActivation()) {
      ReportActivation(activation_.ApplyAdapterConfiguration(true));
    } else {
      // A card that comes back while the queue remembers an activation gets that one again,
      // adapter settings included, unlike the periodic re-send, which clears them.
      EnqueueLastActivation(false);
    }
  } else {
    // The service manages the card: show the driver's own list.
    card_.scanPending = false;
    card_.bssListBuffer.resize(driver::kBssListBufferSize);
    channel_.Query(driver::OID_802_11_BSSID_LIST, card_.bssListBuffer);
  }

  if (openSheet) OpenMainSheet();
}

void TrayController::LinkDownTick(const driver::PollAnswers& answers) {
  card_.wepError = false;
  wepCheck_.StopTimer();
  if (wepCheck_.IsActive()) {
    // While the check is active, each tick without a link restarts its period with new baselines,
    // so time spent disconnected does not count towards it.
    wepCheck_.StartTimer();
    wepCheck_.TakeBaselines();
  }
  ShowTrayState(TrayState::kDisconnected, answers.ssid);
  // tickCount_ counts ticks since the link was last up and is raised only afterwards, so 0 must be
  // excluded or the first one would scan. With a period of 10 the scan would fall on the eleventh
  // tick.
  if (card_.zeroConfigState != driver::kZeroConfigManagesCard && card_.radioOn && !view_.MainSheetWindowExists() &&
      tickCount_ != 0 && tickCount_ % kScanEveryTicks == 0) {
    RequestScan();
  }
  ++tickCount_;
}

void TrayController::LinkUp(int timerId, const driver::PollAnswers& answers) {
  // The signal is asked for separately only when the batch left it out, as on the first tick after
  // the link returns.
  const std::optional<std::int32_t> rssi = answers.signalAsked ? answers.rssiDbm : queries_.RssiDbm();
  // A failed signal query reads as 0 dBm.
  const int percent = scanlist::SignalPercent(rssi.value_or(0));
  tickCount_ = 0;
  ShowTrayState(TrayStateOfSignal(percent, card_.wepError), answers.ssid);
  // Kept for the disconnect notice, because by then the card may no longer report the SSID and
  // shownSsid_ would be empty.
  linkedSsid_ = shownSsid_;
  // The poll timer also passes through here; only the check's own timer may evaluate it.
  if (timerId == kWepCheckTimer && wepCheck_.IsActive()) wepCheck_.Check();
}

void TrayController::NotifyLink(bool linkUp, dot1x::AuthenticationVerdict verdict) {
  const std::uint64_t enqueued = queue_.ActivationsEnqueued();
  const LinkObservation seen{linkUp, verdict, !queue_.ActivationTakenOver(), enqueued != knownActivations_};
  knownActivations_ = enqueued;
  // Called on each pass even with notices switched off, so the rule does not lose track of the
  // link.
  const LinkNotice notice = linkNotices_.Observe(seen, NotificationsEnabled(registry_));
  if (notice == LinkNotice::kNone) return;
  std::string ssid = notice == LinkNotice::kDisconnected ? linkedSsid_ : shownSsid_;
  if (const profiles::ConnectRequest* last = queue_.LastActivation();
      last && notice == LinkNotice::kCredentialsRejected) {
    // A refused card may never have joined the network, so the name comes from the activation that
    // was sent.
    ssid = driver::SsidText(last->ssid);
  }
  const NoticeTexts texts = LinkNoticeTexts(notice, verdict, ssid, language_);
  view_.ShowNotification(
      texts.title, texts.body,
      notice == LinkNotice::kCredentialsRejected ? NotificationIcon::kWarning : NotificationIcon::kInformation);
}

void TrayController::FollowForeignActivation() {
  if (!queue_.ActivationTakenOver()) return;
  const auto token =
      registry_.GetText(platform::RegRoot::LocalMachine, card_.adapterKeyPath, CommandQueue::kActivationTokenValue);
  // The token marks one activation by another program. Acting once per token keeps the check from
  // being armed anew, and the WEP error from being cleared, at each tick.
  if (!token || *token == followedActivationToken_) return;
  followedActivationToken_ = *token;
  const auto wepCheck =
      registry_.GetDword(platform::RegRoot::LocalMachine, card_.adapterKeyPath, CommandQueue::kActivationWepCheckValue);
  card_.wepError = false;
  // A missing value reads as 0 and disarms the check.
  if (wepCheck.value_or(0) != 0) {
    wepCheck_.Arm();
  } else {
    wepCheck_.Disarm();
  }
}

void TrayController::OnTimer(int timerId) {
  if (destroyed_) return;
  if (busy_) {
    // The queue stopped timer 2 before telling us; without this its scan
    // result would never be fetched and the queue would stay blocked.
    if (timerId == kScanFetchTimer) scanFetchMissed_ = true;
    return;
  }
  // The tick reads the same few values several times; the store is asked at
  // most once whether anything changed.
  const platform::RegistryReadBatch readBatch(registry_);
  // Also makes up for a scan fetch that fell into a busy spell, on whichever timer fires first
  // afterwards.
  if (timerId == kScanFetchTimer || scanFetchMissed_) {
    scanFetchMissed_ = false;
    queue_.RunCommandQueue();
  }

  if (!cardPresent_ || !channel_.IsDevicePresent()) {
    // Timers, sheet and adapter context all belong to the lost card, so they go before the search,
    // which may replace the path in card_.
    StopPollTimer();
    wepCheck_.StopTimer();
    view_.CloseMainSheet();
    if (supplicant_.HasAdapterContext()) supplicant_.ReleaseAdapter();
    cardPresent_ = Discover();
    StartPollTimer();
    if (!cardPresent_) {
      SetTrayState(TrayState::kNotExist);
      card_.isUsbCard = false;
      // Without a card the rest of the tick has nothing to ask; the restarted poll timer searches
      // again at the next one.
      return;
    }
    SetTrayState(TrayState::kDisconnected);
    StartCard(false);
  }

  if (!supplicant_.IsAvailable() && card_.zeroConfigState != driver::kZeroConfigManagesCard) {
    supplicant_.SelectAdapter();
  }
  dot1x::AuthenticationVerdict verdict = dot1x::AuthenticationVerdict::kNone;
  if (card_.supplicantInUse) verdict = supplicant_.PollSupplicant().verdict;

  FollowForeignActivation();
  // The link, the SSID and (while the link stays up) the signal go to the
  // card together: one wake-up for the card and for us instead of three.
  // When the link has just dropped, the signal's answer goes unused.
  const driver::PollAnswers answers = queries_.AskPollQuestions(signalExpected_);
  // A card that does not answer the link question counts as linked, but is
  // no news: only an answer (or a refusal) is told.
  const std::optional<bool> linked = answers.connected;
  // Guides the next tick's batch: the signal is included only if the link was not reported down
  // this time.
  signalExpected_ = linked.value_or(true);
  if (linked.value_or(true)) {
    LinkUp(timerId, answers);
  } else {
    LinkDownTick(answers);
  }
  if (linked) {
    NotifyLink(*linked, verdict);
  } else if (dot1x::IsCredentialRejection(verdict)) {
    // A refusal is told even when the link question got no answer; Observe looks at the verdict
    // before the link.
    NotifyLink(false, verdict);
  }

  zeroConfig_.RefreshZeroConfigState();

  // LinkUp resets the count, so re-sends happen only while the link stays down. LinkDownTick has
  // already raised it, so with a period of 10 the tenth such tick sends.
  if (tickCount_ != 0 && tickCount_ % kReactivateEveryTicks == 0 &&
      card_.zeroConfigState != driver::kZeroConfigManagesCard && card_.isAdministrator && queue_.LastActivation() &&
      card_.radioOn) {
    ResendLastActivation();
  }

  if (view_.MainSheetWindowExists()) view_.UpdateMainSheet();
}

void TrayController::Destroy() {
  if (destroyed_) return;
  // Set first, so a tick that still arrives returns at once and the second call, from the
  // destructor, does nothing.
  destroyed_ = true;
  StopPollTimer();
  wepCheck_.StopTimer();
  // Nothing may call back into a controller that is going away.
  queue_.SetScanFetchHandler([] {});
  wepCheck_.SetTimerHandler({});

  card_.bssListBuffer.clear();
  // clear() alone keeps the memory; this asks for it to be given back.
  card_.bssListBuffer.shrink_to_fit();
  // The adapter context goes before the global one, the reverse of the order in which they were
  // opened.
  if (supplicant_.HasAdapterContext()) supplicant_.ReleaseAdapter();
  supplicant_.ReleaseGlobal();
  queue_.Clear();
  channel_.DiscardRetries();
  // The last activation belongs to the queue and is freed with it.
}

}  // namespace tessaly::shell
