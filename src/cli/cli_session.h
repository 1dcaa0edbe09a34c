#pragma once
// The core for one tessalyctl command: the shared composition root with the
// main loop as its timer service, the first card taken when there are
// several, and no one-time password dialog. A command builds one, brings the
// card up, does its work and waits for what it started.
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "cli/commands.h"
#include "cli/scan_wait.h"
#include "dot1x/supplicant_session.h"
#include "driver/adapter_discovery.h"
#include "platform/event_loop.h"
#include "platform/file_lock.h"
#include "shell/core_services.h"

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
  kCardSilent,                // the card stopped answering
  kTakenOver,                 // another activation reconfigured the card meanwhile
  kCertificateRejected,       // a TLS network refused the client certificate
  kCredentialsTooLong,        // the library could not hand them to the card
  kMethodNotCarried,          // the card cannot use the profile's method
  kClientCertificateMissing,  // the card holds no such certificate with its key
};

const char* AuthenticationOutcomeText(AuthenticationOutcome outcome);
// Why an outcome that is the card's doing, not the network's, came about;
// empty for the others.
const char* AuthenticationOutcomeReason(AuthenticationOutcome outcome);

// Why the protection key at `keyFile` gives no key, in words; empty when the
// key is there (and so simply not the one some secret was stored with).
std::string ProtectionKeyProblem(platform::ProtectionKeyStatus status, const std::filesystem::path& keyFile);

// The warning for a protection key that was open to other users and has
// been narrowed to `mode` (0600 for a user's key, 0640 for the machine key).
std::string KeyTightenedWarning(const std::filesystem::path& keyFile, mode_t mode);

// Tells on stderr that the stored secrets of `profile` (a profile name, or a
// description of the configuration in force) cannot be revealed, and that
// nothing was sent.
void ReportUnrevealableSecrets(const char* command, const std::string& profile,
                               const platform::DataProtection& protection);

class CliSession {
 public:
  // A command waits for one answer with nothing else to do: it asks often
  // enough that the wait ends soon after what it waits for (the tray's 2 s
  // poll would add a second on average).
  static constexpr std::chrono::milliseconds kShortPoll{100};
  // The authentication is first asked after kShortPoll: within it an
  // activation waiting for the lock this one gave up takes over. Then it is
  // asked after shorter steps, so that the command ends soon after the
  // network answered (a real handshake takes a few hundred ms): each question
  // is one exchange with the card and one control line to its supplicant,
  // which the card answers from what it already knows (the bridge from its
  // view of wpa_supplicant, which the supplicant's events keep current).
  static constexpr std::chrono::milliseconds kAuthenticationFirstStep = kShortPoll;
  static constexpr std::chrono::milliseconds kAuthenticationPollStep{25};
  static constexpr std::chrono::milliseconds kAuthenticationLimit{10000};
  // A scan list the command line saw delivered this recently serves a
  // connect without a new scan.
  static constexpr std::chrono::milliseconds kFreshScan{5000};
  static constexpr std::chrono::milliseconds kQueueLimit{15000};
  // Another command sends its activation in well under a second.
  static constexpr std::chrono::milliseconds kActivationLockLimit{5000};

  // What a command may do to the system root. One that only reads never
  // creates the root, nor a registry in it: a mistyped $TESSALY_ROOT must not
  // leave a folder behind, and an empty root has no card to report on.
  enum class RootUse { kReadOnly, kReadWrite };

  // nullptr (and `error` set) when the registry cannot be opened, or for a
  // read-only command when there is no system root.
  static std::unique_ptr<CliSession> Open(std::string& error, RootUse use = RootUse::kReadWrite);

  CliSession(const CliSession&) = delete;
  CliSession& operator=(const CliSession&) = delete;

  // Whether a command may hand anything to the 802.1X supplicant (or show
  // whether it is available). One that never does neither loads its library
  // nor lets it reach the card.
  enum class SupplicantUse { kNeeded, kNotNeeded };

  // Discovery and the card probes, then the radio state and, when needed,
  // the supplicant's adapter. False (with a message on stderr naming
  // `command`) without a card.
  bool BringUpCard(const char* command, SupplicantUse use = SupplicantUse::kNeeded);
  // Brings the supplicant up for the card (loads its library, selects the
  // adapter), once. BringUpCard does it for a command that needs it; one that
  // needs it only now and then (to show a mark) calls this when it does.
  void BringUpSupplicant();

  // Whether an exchange of this command ran out of time. From then on every
  // exchange fails at once, so the command ends within its bound; it must
  // then report ReportSilentCard and exit 1.
  bool CardSilent() { return core_->transport().CardSilent(); }
  static void ReportSilentCard(const char* command);

  // Held from before the configuration in force is written until its sets
  // have been sent, so that activations of several commands at once do not
  // interleave on the card or in the adapter key (nullptr-safe: when it
  // cannot be had in time the activation goes on without it).
  std::unique_ptr<platform::FileLock> LockActivations();

  // Whether the supplicant is available for a command that needs it. When no
  // supplicant library could be loaded, says so on stderr (once).
  bool SupplicantAvailable();
  // Whether anything has asked for the supplicant library yet.
  bool SupplicantLoadTried() const { return core_->SupplicantLoadTried(); }

  // Scans and waits for the list (at most ScanWaitLimits::kLimit, see
  // scan_wait.h) into card().bssListBuffer. False, with a message on stderr
  // naming `command`, when the card went away or stopped answering first.
  bool ScanForNetworks(const char* command, ScanListState& state);
  // Fetches the card's list into card().bssListBuffer; true when it is one a
  // scan of the command line delivered less than kFreshScan ago.
  bool HasFreshScanList();
  // Whether the radio is on by software and by its switch.
  bool RadioHears();
  // Runs the main loop until `done`, asked every kShortPoll, says so; false
  // when `limit` passed first.
  bool PollUntil(const std::function<bool()>& done, std::chrono::milliseconds limit);

  // Runs the main loop until the queue is idle (scan fetched, activation
  // sent) and every refused set has been written or given up. False when
  // that did not happen within the limit.
  bool WaitForQueue();
  // When the last activation started an authentication, polls the session
  // after kAuthenticationFirstStep, then every kAuthenticationPollStep, until
  // the network accepts or rejects it, at most kAuthenticationLimit.
  AuthenticationOutcome WaitForAuthentication();
  // After an activation was enqueued: both waits, then a report. Prints
  // "authentication: ..." when the supplicant was used; failures go to
  // stderr prefixed with `command`. The process exit code.
  int CompleteActivation(const char* command);

  platform::EventLoop& loop() { return loop_; }
  driver::OidChannel& channel() { return core_->channel(); }
  driver::CardState& card() { return core_->card(); }
  platform::Registry& registry() { return core_->registry(); }
  const platform::DataProtection& protection() const { return core_->protection(); }
  dot1x::SupplicantSession& supplicant() { return core_->supplicant(); }
  shell::CommandQueue& queue() { return core_->queue(); }
  profiles::ConfigurationActivation& activation() { return core_->activation(); }
  const platform::DeviceTree& devices() const { return core_->devices(); }
  shell::SupplicantContexts& supplicantContexts() { return core_->supplicantContexts(); }
  // The store of the card brought up (valid after BringUpCard).
  profiles::ProfileStore Store() { return core_->Store(); }

 private:
  CliSession() = default;
  // Says so on stderr when another activation has taken the card over.
  bool ReportedTakeover(const char* command);

  platform::EventLoop loop_;
  NoOneTimePasswordPrompt otpPrompt_;
  driver::FirstCardChooser chooser_;
  std::unique_ptr<shell::CoreServices> core_;
  // A command that only reads reads the registry in one batch (after the
  // core, so it ends before the registry goes).
  std::optional<platform::RegistryReadBatch> readBatch_;
  bool supplicantNoted_ = false;
  bool supplicantBroughtUp_ = false;
};

}  // namespace tessaly::cli
