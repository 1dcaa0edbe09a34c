#include "cli/cli_session.h"

#include <array>
#include <cstdio>

#include "platform/byte_order.h"
#include "platform/system_root.h"

namespace tessaly::cli {

dot1x::OneTimePasswordAnswer NoOneTimePasswordPrompt::Ask(std::string_view tunnelIdentity) {
  std::fprintf(stderr,
               "tessalyctl: this profile asks for a one-time password at every connection, which the "
               "command line cannot ask for; use the utility to connect\n");
  return {std::string(tunnelIdentity), std::string()};
}

const char* AuthenticationOutcomeText(AuthenticationOutcome outcome) {
  switch (outcome) {
    case AuthenticationOutcome::kNotUsed:
      return "not used";
    case AuthenticationOutcome::kAccepted:
      return "accepted";
    case AuthenticationOutcome::kIdentityRejected:
      return "identity rejected";
    case AuthenticationOutcome::kPasswordRejected:
      return "password rejected";
    case AuthenticationOutcome::kUnfinished:
      return "not finished";
    case AuthenticationOutcome::kCardGone:
      return "card removed";
  }
  return "unknown";
}

std::unique_ptr<CliSession> CliSession::Open(std::string& error) {
  std::unique_ptr<platform::Registry> registry = platform::OpenSystemRegistry();
  if (!registry) {
    error = "cannot open the registry " + platform::RegistryFile().string();
    return nullptr;
  }
  return std::make_unique<CliSession>(std::move(registry));
}

CliSession::CliSession(std::unique_ptr<platform::Registry> registry)
    : channel_(transport_, loop_),
      registry_(std::move(registry)),
      protection_(platform::DataProtection::ForCurrentUser()),
      library_(cardLink_),
      cardAddress_(channel_),
      supplicant_(library_, cardAddress_, otpPrompt_),
      wepCheck_(channel_, card_, loop_),
      queue_(channel_, card_, supplicant_, wepCheck_, loop_, *registry_),
      activation_(*registry_, protection_, channel_, card_, queue_, [this] { return supplicant_.IsAvailable(); }),
      bringup_(bringupParts_.Services(*registry_, transport_), channel_) {}

CliSession::~CliSession() {
  // Nothing pending may outlive the process quietly: retries are dropped,
  // waiting commands freed.
  wepCheck_.StopTimer();
  queue_.Clear();
  channel_.DiscardRetries();
}

bool CliSession::BringUpCard(const char* command) {
  if (!bringup_.BringUp(card_)) {
    std::fprintf(stderr, "tessalyctl %s: no card found under %s\n", command, platform::SystemRoot().string().c_str());
    return false;
  }
  std::array<std::uint8_t, 4> radio{};
  channel_.Query(driver::OID_CARD_RADIO, radio);
  card_.radioOn = ReadU32Le(radio, 0) != 0;

  supplicant_.OpenGlobal();
  // A library that learns of the card only after reopening reports it on
  // the next selection, as the tray's next poll would.
  if (!supplicant_.SelectAdapter()) supplicant_.SelectAdapter();
  return true;
}

bool CliSession::WaitForQueue() {
  return loop_.RunUntil(
      [this] { return queue_.Size() == 0 && !card_.scanPending && channel_.PendingRetries().empty(); }, kQueueLimit);
}

AuthenticationOutcome CliSession::WaitForAuthentication() {
  if (!card_.supplicantInUse) return AuthenticationOutcome::kNotUsed;
  for (auto waited = std::chrono::milliseconds(0); waited < kAuthenticationLimit; waited += kPollPeriod) {
    loop_.RunFor(kPollPeriod);
    if (!channel_.IsDevicePresent()) return AuthenticationOutcome::kCardGone;
    const dot1x::PollOutcome outcome = supplicant_.PollSupplicant();
    if (outcome.credentialsRequest) continue;  // answered; the next poll tells
    switch (outcome.statusNumber) {
      case dot1x::AcStatusSuccess:
        return AuthenticationOutcome::kAccepted;
      case dot1x::AcStatus8021xClientIdentityRejected:
        return AuthenticationOutcome::kIdentityRejected;
      case dot1x::AcStatus8021xClientPasswordRejected:
        return AuthenticationOutcome::kPasswordRejected;
      default:
        break;
    }
  }
  return AuthenticationOutcome::kUnfinished;
}

int CliSession::CompleteActivation(const char* command) {
  if (!WaitForQueue()) {
    std::fprintf(stderr, "tessalyctl %s: the card did not take the configuration in time\n", command);
    return kExitFailed;
  }
  if (!channel_.IsDevicePresent()) {
    std::fprintf(stderr, "tessalyctl %s: the card went away during the activation\n", command);
    return kExitFailed;
  }
  const AuthenticationOutcome outcome = WaitForAuthentication();
  if (outcome == AuthenticationOutcome::kNotUsed) return kExitOk;
  std::printf("authentication: %s\n", AuthenticationOutcomeText(outcome));
  if (outcome == AuthenticationOutcome::kAccepted) return kExitOk;
  if (outcome == AuthenticationOutcome::kUnfinished) {
    std::fprintf(stderr, "tessalyctl %s: the network gave no answer to the authentication within %lld s\n", command,
                 static_cast<long long>(kAuthenticationLimit.count() / 1000));
  } else {
    std::fprintf(stderr, "tessalyctl %s: authentication failed: %s\n", command, AuthenticationOutcomeText(outcome));
  }
  return kExitFailed;
}

}  // namespace tessaly::cli
