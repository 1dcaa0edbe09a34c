#pragma once
// The object graph both front ends run on, built in one place: system root
// registry, data protection, device tree and transport, OID channel, card
// record, the supplicant session over the loaded supplicant library,
// WEP-error check, command queue, configuration activation, and the ways to
// find and bring up a card. The supplicant library is loaded only once
// something asks for it. What differs between the windowed utility and the
// command line comes in through CoreOptions; each front end adds only its own
// parts on top.
#include <filesystem>
#include <memory>
#include <string>
#include <utility>

#include "dot1x/supplicant_loader.h"
#include "dot1x/supplicant_session.h"
#include "driver/adapter_discovery.h"
#include "driver/card_bringup.h"
#include "driver/card_state.h"
#include "driver/oid_channel.h"
#include "platform/data_protection.h"
#include "platform/device_tree.h"
#include "platform/kept_connection.h"
#include "platform/registry.h"
#include "platform/silence_guard.h"
#include "platform/socket_transport.h"
#include "platform/timer_service.h"
#include "profiles/configuration_activation.h"
#include "profiles/profile_store.h"
#include "shell/authentication_control.h"
#include "shell/command_queue.h"
#include "shell/tray_controller.h"
#include "shell/wep_error_check.h"
#include "shell/zero_config.h"

namespace tessaly::shell {

struct CoreOptions {
  // Qt's event loop in the utility, the command line's own loop in tessalyctl.
  platform::TimerService& timers;
  // The one-time password dialog, or what stands in for it.
  dot1x::OneTimePasswordPrompt& otpPrompt;
  // Which card to take when several are present.
  driver::CardChooser& chooser;
  // The supplicant library; empty: dot1x::SupplicantLibraryFile().
  std::filesystem::path supplicantFile;
  // The tray follows cards coming and going; one command reads the device
  // tree once.
  platform::DeviceTree::Listing deviceListing = platform::DeviceTree::Listing::kEveryTime;
};

// The command queue's view of the supplicant session.
class SessionAuthentication final : public AuthenticationControl {
 public:
  explicit SessionAuthentication(dot1x::SupplicantSession& session) : session_(session) {}
  bool IsAvailable() const override { return session_.IsAvailable(); }
  void StopAuthentication() override { session_.StopAuthentication(); }
  void Set8021xValues() override { session_.Set8021xValues(); }
  void Start8021xSession(const profiles::ConnectRequest& request) override { session_.Start8021xSession(request); }
  void StartPskSession(const profiles::ConnectRequest& request) override { session_.StartPskSession(request); }

 private:
  dot1x::SupplicantSession& session_;
};

class CoreServices {
 public:
  // nullptr (and `error` set) when the registry cannot be opened.
  static std::unique_ptr<CoreServices> Open(const CoreOptions& options, std::string& error);

  CoreServices(std::unique_ptr<platform::Registry> registry, const CoreOptions& options);
  // Nothing pending outlives the core quietly: the WEP-error timer stops,
  // waiting commands and set retries are dropped; the session releases its
  // contexts before the library goes.
  ~CoreServices();
  CoreServices(const CoreServices&) = delete;
  CoreServices& operator=(const CoreServices&) = delete;

  platform::Registry& registry() { return *registry_; }
  const platform::DataProtection& protection() const { return protection_; }
  // Who hears what the protection has to say about its key file.
  void SetProtectionNotices(platform::DataProtection::NoticeHandler notices) {
    protection_.SetNoticeHandler(std::move(notices));
  }
  const platform::DeviceTree& devices() const { return devices_; }
  // Every exchange with the card goes through it; it tells a card that
  // stopped answering.
  platform::SilenceGuard& transport() { return transport_; }
  // Off unless a short-lived front end asks to connect to the card once.
  platform::KeptConnection& keptConnection() { return keptConnection_; }
  platform::TimerService& timers() { return timers_; }
  driver::OidChannel& channel() { return channel_; }
  driver::CardState& card() { return card_; }
  // Whether a supplicant library was loaded and, if not, why. The library is
  // loaded on first use (this, or the session's first call into it).
  const dot1x::SupplicantLoad& supplicantLoad() { return supplicantLibrary_.Load(); }
  // Whether anything has asked for the library yet.
  bool SupplicantLoadTried() const { return supplicantLibrary_.Tried(); }
  dot1x::SupplicantSession& supplicant() { return session_; }
  SupplicantContexts& supplicantContexts() { return sessionContexts_; }
  WepErrorCheck& wepCheck() { return wepCheck_; }
  CommandQueue& queue() { return queue_; }
  profiles::ConfigurationActivation& activation() { return activation_; }
  driver::SystemProbe& systemProbe() { return systemProbe_; }
  driver::RightsProbe& rightsProbe() { return rightsProbe_; }
  // Discovery as the tray controller runs it (probes are its own).
  CardFinder& finder() { return finder_; }
  // Probes, discovery and card probes in one call, for a front end without a tray.
  driver::CardBringup& bringup() { return bringup_; }
  // The profiles of the card in service.
  profiles::ProfileStore Store() { return profiles::ProfileStore(*registry_, protection_, card_.adapterKeyPath); }

 private:
  std::unique_ptr<platform::Registry> registry_;
  platform::DataProtection protection_;
  const platform::DeviceTree devices_;
  platform::SocketTransport socketTransport_;
  platform::KeptConnection keptConnection_{socketTransport_};
  platform::SilenceGuard transport_{keptConnection_};
  platform::TimerService& timers_;
  driver::OidChannel channel_;
  driver::CardState card_;
  dot1x::LazySupplicantLibrary supplicantLibrary_;
  dot1x::OidChannelCardAddress cardAddress_;
  dot1x::SupplicantSession session_;
  SessionContexts sessionContexts_;
  SessionAuthentication sessionAuthentication_;
  WepErrorCheck wepCheck_;
  CommandQueue queue_;
  profiles::ConfigurationActivation activation_;
  driver::LinuxSystemProbe systemProbe_;
  driver::LinuxRightsProbe rightsProbe_;
  driver::AdapterDiscovery discovery_;
  DeviceTreeCardFinder finder_;
  driver::CardBringup bringup_;
};

}  // namespace tessaly::shell
