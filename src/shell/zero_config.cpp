/*
 * Works out whether the system's wireless service or this utility drives the card, and carries out
 * the switch between them. ComputeZeroConfigState combines the system version, the service state
 * and the card's flag, and RefreshZeroConfigState stores the answer in the shared CardState.
 * UseZeroConfig sets the flag with the service stopped and then starts it; UseThisUtility stops
 * the service and activates the adapter configuration. A service that keeps the ownership itself
 * is asked first, and the registry flag counts only when it has no answer.
 */
#include "shell/zero_config.h"

#include "dot1x/supplicant_session.h"
#include "platform/byte_order.h"
#include "profiles/configuration_activation.h"

namespace tessaly::shell {

using platform::RegRoot;

namespace {

// These bounds guard the cast in QueryState: a stored number outside 1 to 7 has no matching
// ServiceState.
constexpr std::uint32_t kLowestStateCode = static_cast<std::uint32_t>(ServiceState::kStopped);
constexpr std::uint32_t kHighestStateCode = static_cast<std::uint32_t>(ServiceState::kPaused);

// "ControlFlags" is a 4-byte number; anything else (text, a list, another
// length) counts as unreadable and is never rewritten.
bool IsFourByteNumber(const platform::RegValue& value) {
  return (value.type == platform::RegType::Dword || value.type == platform::RegType::Binary) && value.data.size() == 4;
}

bool RunningOrStarting(ServiceState state) {
  return state == ServiceState::kRunning || state == ServiceState::kStartPending;
}

}  // namespace

// ---------------------------------------------------------------------------
// The registry stand-in of the service

std::optional<ServiceState> RegistryZeroConfigService::QueryState() {
  // A missing key means not installed and gives nullopt, while a missing value below an existing
  // key means stopped. Callers rely on the difference: UseZeroConfig starts a stopped service but
  // does not touch one that is not there.
  if (!registry_.KeyExists(RegRoot::LocalMachine, kZeroConfigServiceKey)) return std::nullopt;
  const std::optional<platform::RegValue> value =
      registry_.GetValue(RegRoot::LocalMachine, kZeroConfigServiceKey, kZeroConfigStateValue);
  if (!value) return ServiceState::kStopped;  // installed, never run
  const std::optional<std::uint32_t> code = value->AsDword();
  if (!code || *code < kLowestStateCode || *code > kHighestStateCode) return std::nullopt;
  return static_cast<ServiceState>(*code);
}

bool RegistryZeroConfigService::SetState(ServiceState state) {
  // QueryState takes the key as proof that the service is installed, so the state is written only
  // where the key already exists.
  if (!registry_.KeyExists(RegRoot::LocalMachine, kZeroConfigServiceKey)) return false;
  return registry_.SetDword(RegRoot::LocalMachine, kZeroConfigServiceKey, kZeroConfigStateValue,
                            static_cast<std::uint32_t>(state));
}

bool RegistryZeroConfigService::Stop() {
  return SetState(ServiceState::kStopped);
}

bool RegistryZeroConfigService::Start() {
  return SetState(ServiceState::kRunning);
}

// ---------------------------------------------------------------------------
// The supplicant session behind SupplicantContexts

void SessionContexts::OpenGlobal() {
  session_.OpenGlobal();
}
void SessionContexts::ReleaseGlobal() {
  session_.ReleaseGlobal();
}
bool SessionContexts::HasGlobalContext() const {
  return session_.HasGlobalContext();
}
bool SessionContexts::SelectAdapter() {
  return session_.SelectAdapter();
}
void SessionContexts::ReleaseAdapter() {
  session_.ReleaseAdapter();
}
bool SessionContexts::HasAdapterContext() const {
  return session_.HasAdapterContext();
}
bool SessionContexts::IsAvailable() const {
  return session_.IsAvailable();
}
dot1x::PollOutcome SessionContexts::PollSupplicant() {
  return session_.PollSupplicant();
}

// ---------------------------------------------------------------------------
// Pure parts

std::string ZeroConfigInterfaceKey(std::string_view adapterInstanceId) {
  // Without this test the result would end in a backslash and name no card; callers check for the
  // empty string before they use the key.
  if (adapterInstanceId.empty()) return {};
  std::string key = kZeroConfigInterfacesKey;
  key += '\\';
  key += adapterInstanceId;
  return key;
}

std::optional<std::uint32_t> ReadControlFlags(platform::Registry& registry, std::string_view interfaceKey) {
  const std::optional<platform::RegValue> value =
      registry.GetValue(RegRoot::LocalMachine, interfaceKey, kControlFlagsValue);
  if (!value || !IsFourByteNumber(*value)) return std::nullopt;
  // The lowest byte comes first: 00 80 00 00 reads as 0x8000, the bit that marks the card as
  // managed.
  return ReadU32Le(value->data, 0);
}

std::int32_t ComputeZeroConfigState(std::int32_t osVersionCode, ZeroConfigService& service,
                                    platform::Registry& registry, std::string_view adapterInstanceId) {
  if (osVersionCode < driver::kOsWinXp) return driver::kZeroConfigAbsent;
  const std::optional<ServiceState> state = service.QueryState();
  // Only a service that is fully running counts. One that is starting, stopping or paused gives
  // the same answer as one that is absent.
  if (!state || *state != ServiceState::kRunning) return driver::kZeroConfigAbsent;
  // The test asks whether there is an answer, not whether it is true: an answer of false also ends
  // here and never reaches the registry flags.
  if (const std::optional<bool> managed = service.ManagesCard()) {
    return *managed ? driver::kZeroConfigManagesCard : driver::kZeroConfigLeavesCard;
  }

  // A card without an entry of its own is managed by the running service.
  const std::string key = ZeroConfigInterfaceKey(adapterInstanceId);
  if (key.empty() || !registry.KeyExists(RegRoot::LocalMachine, key)) return driver::kZeroConfigManagesCard;

  const std::optional<std::uint32_t> flags = ReadControlFlags(registry, key);
  // Only the one bit is tested, so 0x8003 counts as managed and 0x0003 does not. Flags that cannot
  // be read fall through to "leaves the card", unlike a missing key above.
  if (flags && (*flags & kControlFlagManagesCard) != 0) return driver::kZeroConfigManagesCard;
  return driver::kZeroConfigLeavesCard;
}

// ---------------------------------------------------------------------------
// The switch

ZeroConfigSwitch::ZeroConfigSwitch(ZeroConfigService& service, platform::Registry& registry, driver::CardState& card,
                                   SupplicantContexts& supplicant, profiles::ConfigurationActivation& activation)
    : service_(service), registry_(registry), card_(card), supplicant_(supplicant), activation_(activation) {}

void ZeroConfigSwitch::RefreshZeroConfigState() {
  card_.zeroConfigState = ComputeZeroConfigState(card_.osVersionCode, service_, registry_, card_.adapterInstanceId);
}

void ZeroConfigSwitch::StopZeroConfigService() {
  const std::optional<ServiceState> state = service_.QueryState();
  // The pending and paused states get the stop control as well; an unreadable state gets none.
  if (state && *state != ServiceState::kStopped) service_.Stop();
}

void ZeroConfigSwitch::HandCardToService() {
  if (service_.HandCardOver()) return;
  const std::string key = ZeroConfigInterfaceKey(card_.adapterInstanceId);
  if (key.empty()) return;
  const std::optional<platform::RegValue> value = registry_.GetValue(RegRoot::LocalMachine, key, kControlFlagsValue);
  // A missing or malformed value is left as it is, so no flags are made up for the card.
  if (!value || !IsFourByteNumber(*value)) return;
  const std::uint32_t flags = ReadU32Le(value->data, 0);
  // Returning here also spares a running service a needless stop and start.
  if ((flags & kControlFlagManagesCard) != 0) return;  // already the service's: nothing to rewrite

  // The service reads its flags when it starts, so it is stopped first.
  const std::optional<ServiceState> state = service_.QueryState();
  if (state && RunningOrStarting(*state)) StopZeroConfigService();

  platform::RegValue updated = *value;  // same name and type
  // The bit is added to the flags already there, so 0x0003 becomes 0x8003 and the other settings
  // survive. Writing into the copy keeps a binary value binary.
  WriteU32Le(updated.data, 0, flags | kControlFlagManagesCard);
  registry_.SetValue(RegRoot::LocalMachine, key, updated);
}

void ZeroConfigSwitch::UseZeroConfig() {
  if (service_.QueryState()) {
    HandCardToService();
    // Asked again because HandCardToService may have stopped the service in the meantime; the
    // first answer would then be out of date and the service would stay down.
    const std::optional<ServiceState> state = service_.QueryState();
    if (state && !RunningOrStarting(*state)) service_.Start();
  }
  // Set even when the service could not be reached; the next RefreshZeroConfigState replaces it
  // with the computed answer.
  card_.zeroConfigState = driver::kZeroConfigManagesCard;
  if (supplicant_.HasAdapterContext()) supplicant_.ReleaseAdapter();
}

profiles::ActivationResult ZeroConfigSwitch::UseThisUtility() {
  if (!supplicant_.HasGlobalContext()) supplicant_.OpenGlobal();
  StopZeroConfigService();
  // Set directly instead of computed, so the state already names this utility while the activation
  // runs. The card's flag is untouched, so a later refresh that finds the service running can hand
  // the card back to it.
  card_.zeroConfigState = driver::kZeroConfigAbsent;
  return activation_.ApplyAdapterConfiguration(true);
}

}  // namespace tessaly::shell
