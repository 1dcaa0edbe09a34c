#pragma once
// Who manages the card: this utility, or the system's own wireless
// configuration service ("WZCSVC"). The answer lives in
// CardState::zeroConfigState and decides whether the tray scans and
// re-activates, and whether the pages may configure the card.
//
// For a real wireless interface the service is NetworkManager
// (shell/network_manager_service.h). For the simulated card it is a stand-in
// kept in the registry, so tests can start, stop and flip it
// (docs/zero-config.md):
//   HKLM\SYSTEM\CurrentControlSet\Services\WZCSVC        "CurrentState" (DWORD)
//   HKLM\SOFTWARE\Microsoft\WZCSVC\Parameters\Interfaces\<instance id>
//                                                        "ControlFlags" (4 bytes)
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "dot1x/supplicant_session.h"
#include "driver/card_state.h"
#include "platform/registry.h"

namespace tessaly::profiles {
class ConfigurationActivation;
enum class ActivationResult;
}  // namespace tessaly::profiles

namespace tessaly::shell {

inline constexpr const char* kZeroConfigServiceName = "WZCSVC";
inline constexpr const char* kZeroConfigServiceKey = "SYSTEM\\CurrentControlSet\\Services\\WZCSVC";
inline constexpr const char* kZeroConfigStateValue = "CurrentState";
inline constexpr const char* kZeroConfigInterfacesKey = "SOFTWARE\\Microsoft\\WZCSVC\\Parameters\\Interfaces";
inline constexpr const char* kControlFlagsValue = "ControlFlags";
// Set in a card's "ControlFlags" when the service manages that card.
inline constexpr std::uint32_t kControlFlagManagesCard = 0x8000;

// The service control manager's state codes.
enum class ServiceState : std::uint32_t {
  kStopped = 1,
  kStartPending = 2,
  kStopPending = 3,
  kRunning = 4,
  kContinuePending = 5,
  kPausePending = 6,
  kPaused = 7,
};

// The competing configuration service as the utility sees it.
class ZeroConfigService {
 public:
  virtual ~ZeroConfigService() = default;
  // nullopt when the service (or its manager) cannot be reached or its state
  // cannot be read.
  virtual std::optional<ServiceState> QueryState() = 0;
  // Sends the stop control; does not wait. False when it could not be sent.
  virtual bool Stop() = 0;
  // Starts the service without arguments. False when it could not be started.
  virtual bool Start() = 0;
  // Whether the service manages this card, where the service keeps that
  // itself (NetworkManager's "Managed"); nullopt where the card's
  // "ControlFlags" in the registry say.
  virtual std::optional<bool> ManagesCard() { return std::nullopt; }
  // Hands this card to the service, where the service keeps the flag
  // itself; false where the card's "ControlFlags" are to be set instead.
  virtual bool HandCardOver() { return false; }
};

// The registry stand-in: the service is installed while its key exists; a
// missing "CurrentState" reads as stopped, a malformed one as unreadable.
// Stop and start take effect at once.
class RegistryZeroConfigService final : public ZeroConfigService {
 public:
  explicit RegistryZeroConfigService(platform::Registry& registry) : registry_(registry) {}
  std::optional<ServiceState> QueryState() override;
  bool Stop() override;
  bool Start() override;

 private:
  bool SetState(ServiceState state);
  platform::Registry& registry_;
};

// What the tray and the hand-overs need of the 802.1X supplicant session.
class SupplicantContexts {
 public:
  virtual ~SupplicantContexts() = default;
  virtual void OpenGlobal() = 0;
  virtual void ReleaseGlobal() = 0;
  virtual bool HasGlobalContext() const = 0;
  virtual bool SelectAdapter() = 0;
  virtual void ReleaseAdapter() = 0;
  virtual bool HasAdapterContext() const = 0;
  virtual bool IsAvailable() const = 0;
  // What the poll saw: the tray tells a rejected password from a plain
  // disconnect by it.
  virtual dot1x::PollOutcome PollSupplicant() = 0;
};

// The real session behind that interface.
class SessionContexts final : public SupplicantContexts {
 public:
  explicit SessionContexts(dot1x::SupplicantSession& session) : session_(session) {}
  void OpenGlobal() override;
  void ReleaseGlobal() override;
  bool HasGlobalContext() const override;
  bool SelectAdapter() override;
  void ReleaseAdapter() override;
  bool HasAdapterContext() const override;
  bool IsAvailable() const override;
  dot1x::PollOutcome PollSupplicant() override;

 private:
  dot1x::SupplicantSession& session_;
};

// The per-card key of the service below HKLM; empty for an empty instance
// identifier (a card without an identifier has no entry of its own).
std::string ZeroConfigInterfaceKey(std::string_view adapterInstanceId);

// "ControlFlags" as a 4-byte little-endian number (REG_DWORD or REG_BINARY);
// nullopt when the value is missing, of another type or not 4 bytes long.
std::optional<std::uint32_t> ReadControlFlags(platform::Registry& registry, std::string_view interfaceKey);

// Who manages the card, computed from the system, the service and the
// card's flags (see driver::ZeroConfigState).
std::int32_t ComputeZeroConfigState(std::int32_t osVersionCode, ZeroConfigService& service,
                                    platform::Registry& registry, std::string_view adapterInstanceId);

class ZeroConfigSwitch {
 public:
  ZeroConfigSwitch(ZeroConfigService& service, platform::Registry& registry, driver::CardState& card,
                   SupplicantContexts& supplicant, profiles::ConfigurationActivation& activation);

  // Recomputes card.zeroConfigState (every poll and at card start).
  void RefreshZeroConfigState();
  // Command 32777: marks the card as the service's, restarts the service
  // with it, and leaves the card alone from now on.
  void UseZeroConfig();
  // Command 32780: stops the service and configures the card again from the
  // adapter key. The card's flags stay as they are. How that activation went
  // is the caller's to report.
  profiles::ActivationResult UseThisUtility();
  // Sends the stop control unless the service is already stopped.
  void StopZeroConfigService();

 private:
  void HandCardToService();

  ZeroConfigService& service_;
  platform::Registry& registry_;
  driver::CardState& card_;
  SupplicantContexts& supplicant_;
  profiles::ConfigurationActivation& activation_;
};

}  // namespace tessaly::shell
