/*
 * Sets up the core for one command, brings the card up, and turns queued scans and activations
 * into blocking waits that end in a message or an exit code. Open settles whether there is a root
 * and a registry to work on, and BringUpCard must succeed before a scan or an activation.
 * CompleteActivation then chains WaitForQueue and WaitForAuthentication, which run the event loop
 * so that queued work advances. The card can fall silent, or another activation can take it over,
 * during these waits, so both are asked about again at several points.
 */
#include "cli/cli_session.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "driver/card_queries.h"
#include "platform/machine_state.h"
#include "platform/system_root.h"

namespace tessaly::cli {

dot1x::OneTimePasswordAnswer NoOneTimePasswordPrompt::Ask(std::string_view tunnelIdentity) {
  std::fprintf(stderr,
               "tessalyctl: this profile asks for a one-time password at every connection, which the "
               "command line cannot ask for; use the utility to connect\n");
  return {std::string(tunnelIdentity), std::string()};
}

// There is no default case, so a compiler that checks switches can point out an outcome added to
// the enum without a text.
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
    case AuthenticationOutcome::kCardSilent:
      return "card not answering";
    case AuthenticationOutcome::kTakenOver:
      return "another activation took over";
    case AuthenticationOutcome::kCertificateRejected:
      return "certificate rejected";
    case AuthenticationOutcome::kCredentialsTooLong:
      return "credentials too long for the card";
    case AuthenticationOutcome::kMethodNotCarried:
      return "method not usable on this card";
    case AuthenticationOutcome::kClientCertificateMissing:
      return "client certificate not available to the card";
  }
  return "unknown";
}

const char* AuthenticationOutcomeReason(AuthenticationOutcome outcome) {
  switch (outcome) {
    case AuthenticationOutcome::kCredentialsTooLong:
      return "the 802.1X texts do not fit the line the supplicant library hands to the card; shorten the "
             "identities or the server name";
    case AuthenticationOutcome::kMethodNotCarried:
      return "this card's supplicant needs the password itself for that method, and it never leaves the "
             "utility; use PEAP or TTLS with MS-CHAP v2, or TLS";
    case AuthenticationOutcome::kClientCertificateMissing:
      return "the card found no file in the personal certificate store holding that certificate with its "
             "private key (a PEM file with both, or a PKCS#12 file without a password)";
    // An empty text, not a null pointer: CompleteActivation builds a std::string from the result
    // and leaves out the '; reason' part when it is empty.
    default:
      return "";
  }
}

std::string ProtectionKeyProblem(platform::ProtectionKeyStatus status, const std::filesystem::path& keyFile) {
  const std::string key = "the protection key " + keyFile.string();
  switch (status) {
    case platform::ProtectionKeyStatus::kReady:
    case platform::ProtectionKeyStatus::kCreated:
      return {};
    case platform::ProtectionKeyStatus::kMissing:
      return key + " is missing";
    case platform::ProtectionKeyStatus::kMalformed:
      return key +
             " is not a valid key (it must hold exactly 32 bytes); it is left as it is so that the secrets "
             "stored with it are not lost: put the right key back, or remove the file to start a new key";
    case platform::ProtectionKeyStatus::kUnreadable:
      return key + " cannot be read or created";
  }
  return {};
}

std::string KeyTightenedWarning(const std::filesystem::path& keyFile, mode_t mode) {
  char octal[8];
  // The mask keeps the permission bits and drops the file type: 0100640 becomes 0640. At most four
  // octal digits remain, so with the terminator they take five of the eight bytes.
  std::snprintf(octal, sizeof(octal), "%04o", static_cast<unsigned>(mode & 07777));
  return "the protection key " + keyFile.string() +
         " was open to other users, who could reveal every stored secret with it; its mode is now " + octal;
}

void ReportUnrevealableSecrets(const char* command, const std::string& profile,
                               const platform::DataProtection& protection) {
  // Tells a missing or malformed key from a usable one that does not match the secrets. This only
  // reports: the caller must not have sent anything to the card before.
  const std::string problem = ProtectionKeyProblem(protection.CheckKey(), protection.KeyFile());
  std::fprintf(stderr,
               "tessalyctl %s: the stored secrets of %s cannot be revealed with the current protection key (%s); "
               "nothing was sent to the card. Delete the profile and add it again with its keys and passwords.\n",
               command, profile.c_str(), problem.empty() ? "they were stored with another key" : problem.c_str());
}

// Access is checked first, then what a read-only command needs on disk, and only then is a core
// opened on the root, since that may create what is missing. A read-only command ends up with a
// core over the existing registry or over the empty one in memory.
std::unique_ptr<CliSession> CliSession::Open(std::string& error, RootUse use) {
  // make_unique cannot reach the private constructor. The session comes before the core because
  // the core is given its loop, prompt and chooser; they are declared before core_, so they are
  // destroyed after it.
  std::unique_ptr<CliSession> session(new CliSession);
  const shell::CoreOptions options{
      session->loop_, session->otpPrompt_, session->chooser_, {}, platform::DeviceTree::Listing::kOnce};
  // Installed, a user outside the group hears why, not "no card found".
  if (std::string problem = platform::MachineStateAccessProblem(); !problem.empty()) {
    error = std::move(problem);
    return nullptr;
  }
  if (use == RootUse::kReadOnly) {
    // With an error_code these checks do not throw: a path that cannot be examined counts as not
    // there.
    std::error_code ignored;
    const std::filesystem::path root = platform::MachineStateLocation();
    if (!std::filesystem::is_directory(root, ignored)) {
      error = "no system root at " + root.string();
      return nullptr;
    }
    // No registry yet: an empty one in memory stands in, so the command
    // finds no card and says so, and nothing is written.
    if (!std::filesystem::exists(platform::MachineRegistryFile(), ignored)) {
      std::unique_ptr<platform::Registry> empty = platform::OpenRegistryInMemory();
      if (!empty) {
        error = "cannot open a registry in memory";
        return nullptr;
      }
      session->core_ = std::make_unique<shell::CoreServices>(std::move(empty), options);
    }
  }
  if (!session->core_) session->core_ = shell::CoreServices::Open(options, error);
  if (!session->core_) return nullptr;
  if (use == RootUse::kReadOnly) session->readBatch_.emplace(session->core_->registry());
  session->core_->transport().StopAfterSilence(true);
  // One connection to the card for the whole command.
  session->core_->keptConnection().Keep(true);
  // Put together now and captured by value, so the callback holds no reference to the session,
  // whenever the notice comes. Other notices are ignored.
  const std::string warning =
      KeyTightenedWarning(session->core_->protection().KeyFile(), session->core_->protection().KeyMode());
  session->core_->SetProtectionNotices([warning](platform::ProtectionNotice notice) {
    if (notice == platform::ProtectionNotice::kKeyPermissionsTightened) {
      std::fprintf(stderr, "tessalyctl: warning: %s\n", warning.c_str());
    }
  });
  return session;
}

bool CliSession::BringUpCard(const char* command, SupplicantUse use) {
  driver::CardState& card = core_->card();
  const bool found = core_->bringup().BringUp(card);
  // Asked before `found`: a card that stops answering during the probes may also count as not
  // found, and the message should name the silence.
  if (CardSilent()) {
    ReportSilentCard(command);
    return false;
  }
  if (!found) {
    std::fprintf(stderr, "tessalyctl %s: no card found under %s\n", command,
                 platform::MachineStateFolder().string().c_str());
    return false;
  }
  // An unanswered question leaves the radio counted as off.
  card.radioOn = driver::CardQueries(core_->channel()).RadioOn().value_or(false);
  // The radio question is an exchange of its own and may be the one that runs out of time.
  // value_or has turned that into 'off', so silence has to be asked about separately.
  if (CardSilent()) {
    ReportSilentCard(command);
    return false;
  }
  if (use == SupplicantUse::kNeeded) BringUpSupplicant();
  return true;
}

void CliSession::BringUpSupplicant() {
  if (supplicantBroughtUp_) return;
  // Set before the work, so that a later call does not repeat it even when the selection failed.
  supplicantBroughtUp_ = true;
  dot1x::SupplicantSession& supplicant = core_->supplicant();
  supplicant.OpenGlobal();
  // A library that learns of the card only after reopening reports it on
  // the next selection, as the tray's next poll would.
  if (!supplicant.SelectAdapter()) supplicant.SelectAdapter();
}

void CliSession::ReportSilentCard(const char* command) {
  std::fprintf(stderr, "tessalyctl %s: the card does not answer\n", command);
}

// The pointer is never null, so it does not tell whether the lock was obtained within the 5 s. The
// caller has to keep the object for as long as the activation needs the lock.
std::unique_ptr<platform::FileLock> CliSession::LockActivations() {
  return std::make_unique<platform::FileLock>(shell::ActivationLockFile(), kActivationLockLimit);
}

bool CliSession::SupplicantAvailable() {
  const dot1x::SupplicantLoad& load = core_->supplicantLoad();
  if (!load.Loaded() && !supplicantNoted_) {
    std::fprintf(stderr, "tessalyctl: %s; WPA and 802.1X are not available\n", load.problem.c_str());
    supplicantNoted_ = true;
  }
  return core_->supplicant().IsAvailable();
}

namespace {

std::string ScanStampFile() {
  return (platform::RunFolder() / "last-scan").string();
}

}  // namespace

bool CliSession::ScanForNetworks(const char* command, ScanListState& state) {
  std::vector<std::uint8_t> before;
  FetchBssList(channel(), before);  // none: any list that comes is new
  // Taken before the request, so the time spent in WaitForQueue counts towards the wait for the
  // list. The old list is fetched before the request too, or a quick scan could already be in it
  // and look unchanged.
  const auto asked = std::chrono::steady_clock::now();
  queue().RequestScan();
  bool idle = WaitForQueue();
  if (idle && !CardSilent()) {
    const auto elapsed =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - asked);
    state = AwaitScanList(channel(), loop_, card().bssListBuffer, before, RadioHears(), elapsed);
  }
  // A stalled queue or a silent card reads 'did not answer'; 'went away' is left for an idle queue
  // and a card that was not silent but whose device is gone.
  if (!idle || CardSilent() || !channel().IsDevicePresent()) {
    std::fprintf(stderr, "tessalyctl %s: the card %s before the scan result came\n", command,
                 idle && !CardSilent() ? "went away" : "did not answer");
    return false;
  }
  // Only into a run folder that is there: a command must not make one.
  std::error_code ignored;
  // Only a new list gets a stamp: with a stamp on an old or empty one, HasFreshScanList could take
  // it for the result of a recent scan.
  if (state == ScanListState::kNew && std::filesystem::is_directory(platform::RunFolder(), ignored)) {
    RememberScanList(ScanStampFile(), card().bssListBuffer, BootClockNow());
  }
  return true;
}

bool CliSession::RadioHears() {
  // The switch is asked only when the software radio is on, as status does.
  return card().radioOn &&
         driver::CardQueries(channel()).AdvancedConfig().value_or(driver::AdvancedConfigRecord{}).hardwareRadio != 0;
}

// The fetched list lands in bssListBuffer even when it then proves too old. With kFreshScan at 5
// s, a list delivered 4 s ago can serve and one from 6 s ago cannot.
bool CliSession::HasFreshScanList() {
  return FetchBssList(channel(), card().bssListBuffer) &&
         IsRecentScanList(ScanStampFile(), card().bssListBuffer, BootClockNow(), kFreshScan);
}

// Asks once before any waiting, then from a timer. The loop's predicate only reads the flag, so
// `done`, which may be an exchange with the card, runs once per 100 ms however often the loop
// tests it. Something that becomes true after 250 ms is seen at about 300 ms.
bool CliSession::PollUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  if (done()) return true;
  bool finished = false;
  const platform::TimerId poll = loop_.Start(kShortPoll, [&](platform::TimerId) { finished = done(); });
  const bool reached = loop_.RunUntil([&finished] { return finished; }, limit);
  // The timer's callback refers to locals of this call, so it must be stopped on the timeout path
  // as well.
  loop_.Stop(poll);
  return reached;
}

// An empty queue is not enough: a scan may still be pending, or a refused set may be waiting for
// another try. Returning earlier would let CompleteActivation read the refused sets too soon.
bool CliSession::WaitForQueue() {
  return loop_.RunUntil(
      [this] { return queue().Size() == 0 && !card().scanPending && channel().PendingRetries().empty(); }, kQueueLimit);
}

// Call it after WaitForQueue, when the activation's sets have gone out. Only time given to the
// loop counts towards the limit: one step of 100 ms and 396 of 25 ms make up the 10000 ms, so
// there are at most 397 polls, and the exchanges with the card come on top.
AuthenticationOutcome CliSession::WaitForAuthentication() {
  if (!card().supplicantInUse) return AuthenticationOutcome::kNotUsed;
  SupplicantAvailable();  // says why nothing will answer when there is no library
  // Not asked at once: an activation waiting for the lock this one just gave
  // up takes over within the first step, and this one is told so.
  for (std::chrono::milliseconds waited{0}, step = kAuthenticationFirstStep; waited < kAuthenticationLimit;
       waited += step, step = kAuthenticationPollStep) {
    loop_.RunFor(step);
    if (queue().ActivationTakenOver()) return AuthenticationOutcome::kTakenOver;
    // A real exchange, not just an open: a card that stopped answering must
    // be told before the supplicant is asked, which would wait on it too.
    if (!driver::CardQueries(channel()).Connected()) {
      // Only a question without an answer leads here. 'Not connected' is an answer, and normal
      // while the authentication runs. A missing answer from a card that is neither silent nor
      // gone goes on to the poll as well.
      if (CardSilent()) return AuthenticationOutcome::kCardSilent;
      if (!channel().IsDevicePresent()) return AuthenticationOutcome::kCardGone;
    }
    const dot1x::PollOutcome outcome = supplicant().PollSupplicant();
    // What the network said is about our credentials only while the card
    // still holds our configuration.
    if (queue().ActivationTakenOver()) return AuthenticationOutcome::kTakenOver;
    switch (outcome.verdict) {
      case dot1x::AuthenticationVerdict::kNone:
        break;  // a request answered, or nothing yet: the next poll tells
      case dot1x::AuthenticationVerdict::kAccepted:
        return AuthenticationOutcome::kAccepted;
      case dot1x::AuthenticationVerdict::kIdentityRejected:
        return AuthenticationOutcome::kIdentityRejected;
      case dot1x::AuthenticationVerdict::kPasswordRejected:
        return AuthenticationOutcome::kPasswordRejected;
      case dot1x::AuthenticationVerdict::kCertificateRejected:
        return AuthenticationOutcome::kCertificateRejected;
      case dot1x::AuthenticationVerdict::kCredentialsTooLong:
        return AuthenticationOutcome::kCredentialsTooLong;
      case dot1x::AuthenticationVerdict::kMethodNotCarried:
        return AuthenticationOutcome::kMethodNotCarried;
      case dot1x::AuthenticationVerdict::kClientCertificateMissing:
        return AuthenticationOutcome::kClientCertificateMissing;
    }
  }
  return AuthenticationOutcome::kUnfinished;
}

// An idle queue does not prove that the card took the configuration, so silence, absence, a
// takeover and refused sets are each ruled out before the authentication is waited for. The first
// that holds is reported and ends the activation as failed.
int CliSession::CompleteActivation(const char* command) {
  if (!WaitForQueue()) {
    std::fprintf(stderr, "tessalyctl %s: the card did not take the configuration in time\n", command);
    return kExitFailed;
  }
  if (CardSilent()) {
    ReportSilentCard(command);
    return kExitFailed;
  }
  if (!channel().IsDevicePresent()) {
    std::fprintf(stderr, "tessalyctl %s: the card went away during the activation\n", command);
    return kExitFailed;
  }
  if (ReportedTakeover(command)) return kExitFailed;
  const std::vector<driver::RefusedSet> refused = queue().RefusedActivationSets();
  if (!refused.empty()) {
    std::string what;
    for (const driver::RefusedSet& set : refused) what += (what.empty() ? "" : ", ") + shell::RefusedSetText(set);
    std::fprintf(stderr, "tessalyctl %s: the card refused %s; the configuration is not in force\n", command,
                 what.c_str());
    return kExitFailed;
  }
  const AuthenticationOutcome outcome = WaitForAuthentication();
  // No 'authentication:' line is printed without a supplicant. Success then means only that the
  // sets were taken, so a connect still has to wait for the link.
  if (outcome == AuthenticationOutcome::kNotUsed) return kExitOk;
  std::printf("authentication: %s\n", AuthenticationOutcomeText(outcome));
  if (outcome == AuthenticationOutcome::kAccepted) return kExitOk;
  if (outcome == AuthenticationOutcome::kTakenOver) {
    ReportedTakeover(command);
  } else if (outcome == AuthenticationOutcome::kCardSilent) {
    ReportSilentCard(command);
  } else if (outcome == AuthenticationOutcome::kUnfinished) {
    std::fprintf(stderr, "tessalyctl %s: the network gave no answer to the authentication within %lld s\n", command,
                 static_cast<long long>(kAuthenticationLimit.count() / 1000));
  } else {
    // A rejected password gives 'authentication failed: password rejected'; credentials that are
    // too long add '; ' and the reason. The joined temporary lives until fprintf returns, so its
    // c_str() stays valid.
    const std::string reason = AuthenticationOutcomeReason(outcome);
    std::fprintf(stderr, "tessalyctl %s: authentication failed: %s%s\n", command, AuthenticationOutcomeText(outcome),
                 reason.empty() ? "" : ("; " + reason).c_str());
  }
  return kExitFailed;
}

bool CliSession::ReportedTakeover(const char* command) {
  if (!queue().ActivationTakenOver()) return false;
  // Read only now, after the takeover, so that it can name the other activation's profile; when
  // none is recorded the message leaves the name out.
  const std::string current = Store().ReadCurrentProfile();
  const std::string whose = current.empty() ? std::string() : " (profile '" + current + "')";
  std::fprintf(stderr, "tessalyctl %s: another activation took over the card%s; this one is no longer in force\n",
               command, whose.c_str());
  return true;
}

}  // namespace tessaly::cli
