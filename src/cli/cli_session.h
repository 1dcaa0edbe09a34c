#pragma once
// The core assembled for one tessalyctl command: transport, main loop as the
// timer service, OID channel, card record, registry, protection, supplicant
// session over the simulated supplicant library, WEP-error check, command
// queue, configuration activation and card bring-up. A command builds one,
// brings the card up, does its work and waits for what it started.
#include <chrono>
#include <memory>
#include <string>

#include "cli/commands.h"
#include "dot1x/supplicant_session.h"
#include "driver/card_bringup.h"
#include "driver/card_state.h"
#include "driver/oid_channel.h"
#include "platform/data_protection.h"
#include "platform/event_loop.h"
#include "platform/registry.h"
#include "platform/socket_transport.h"
#include "profiles/configuration_activation.h"
#include "profiles/profile_store.h"
#include "shell/command_queue.h"
#include "shell/wep_error_check.h"
#include "supplicant/sim_supplicant.h"

namespace tessaly::cli {

// A command line cannot answer the one-time password dialog: the stored
// tunnel identity is kept and the password left empty, which the network
// then rejects; the user is told why.
class NoOneTimePasswordPrompt final : public dot1x::OneTimePasswordPrompt {
 public:
  dot1x::OneTimePasswordAnswer Ask(std::string_view tunnelIdentity) override;
};

// How an authentication through the supplicant ended.
enum class AuthenticationOutcome {
  kNotUsed,  // the configuration needs no supplicant
  kAccepted,
  kIdentityRejected,
  kPasswordRejected,
  kUnfinished,  // still under way when we stopped waiting
  kCardGone,
};

const char* AuthenticationOutcomeText(AuthenticationOutcome outcome);

class CliSession {
 public:
  // The tray polls the supplicant every 2 seconds; so do we.
  static constexpr std::chrono::milliseconds kPollPeriod{2000};
  static constexpr std::chrono::milliseconds kAuthenticationLimit{10000};
  static constexpr std::chrono::milliseconds kQueueLimit{15000};

  // nullptr (and `error` set) when the registry cannot be opened.
  static std::unique_ptr<CliSession> Open(std::string& error);

  explicit CliSession(std::unique_ptr<platform::Registry> registry);
  ~CliSession();
  CliSession(const CliSession&) = delete;
  CliSession& operator=(const CliSession&) = delete;

  // Discovery and the card probes, then the radio state and the supplicant's
  // adapter. False (with a message on stderr naming `command`) without a card.
  bool BringUpCard(const char* command);

  // Runs the main loop until the queue is idle (scan fetched, activation
  // sent) and every refused set has been written or given up. False when
  // that did not happen within the limit.
  bool WaitForQueue();
  // When the last activation started an authentication, polls the session
  // every 2 s until the network accepts or rejects it, at most ~10 s.
  AuthenticationOutcome WaitForAuthentication();
  // After an activation was enqueued: both waits, then a report. Prints
  // "authentication: ..." when the supplicant was used; failures go to
  // stderr prefixed with `command`. The process exit code.
  int CompleteActivation(const char* command);

  platform::EventLoop& loop() { return loop_; }
  driver::OidChannel& channel() { return channel_; }
  driver::CardState& card() { return card_; }
  platform::Registry& registry() { return *registry_; }
  const platform::DataProtection& protection() const { return protection_; }
  dot1x::SupplicantSession& supplicant() { return supplicant_; }
  shell::CommandQueue& queue() { return queue_; }
  profiles::ConfigurationActivation& activation() { return activation_; }
  // The store of the card brought up (valid after BringUpCard).
  profiles::ProfileStore Store() { return profiles::ProfileStore(*registry_, protection_, card_.adapterKeyPath); }

 private:
  platform::SocketTransport transport_;
  platform::EventLoop loop_;
  driver::OidChannel channel_;
  driver::CardState card_;
  std::unique_ptr<platform::Registry> registry_;
  platform::DataProtection protection_;
  sim::SystemCardLink cardLink_;
  sim::SimSupplicantLibrary library_;
  dot1x::OidChannelCardAddress cardAddress_;
  NoOneTimePasswordPrompt otpPrompt_;
  dot1x::SupplicantSession supplicant_;
  shell::WepErrorCheck wepCheck_;
  shell::CommandQueue queue_;
  profiles::ConfigurationActivation activation_;
  driver::LinuxBringupParts bringupParts_;
  driver::CardBringup bringup_;
};

}  // namespace tessaly::cli
