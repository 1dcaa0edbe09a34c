/*
 * Activates randomly picked stored profiles through the command-line program while a randomly
 * picked fault, or none, acts on the simulated card, and counts how each command ended.
 * RunActivationSoak builds one Soak and calls Prepare, which stores the profiles and takes
 * registry snapshots, before the first RunOne. RunOne sets up the fault, runs the command, undoes
 * the fault, and hands the result to Judge and then the registry to CheckStore. Both add to the
 * same SoakFigures, which PrintSoakFigures writes out. The seed fixes the sequence of random
 * draws, but not the timing of the processes.
 */
#include "support/activation_soak.h"

#include <signal.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <thread>
#include <vector>

#include "driver/adapter_discovery.h"
#include "driver/oid_catalog.h"
#include "platform/data_protection.h"
#include "platform/device_tree.h"
#include "platform/registry.h"
#include "profiles/profile_store.h"
#include "support/process.h"
#include "support/sim_programs.h"

namespace tessaly::testing {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// Well past anything a command may take (about 10 s); the harness kills a
// command that is still running then, which counts as a hang.
constexpr auto kCommandLimit = std::chrono::seconds(30);

// `add` holds the arguments that follow "profile add NAME". `ssid` must match the one in `add`,
// since Judge looks for it in the status output, and `bssid` names the access point whose signal
// kSignal moves.
struct SoakProfile {
  const char* name;
  std::vector<std::string> add;
  const char* ssid;
  const char* bssid;
  std::vector<std::string> sets;  // the set OIDs its activation sends
};

// Gives the text form that the refuse command takes: ten characters, so the 16-byte buffer has
// room for it and the terminator.
std::string SetOid(std::uint32_t oid) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", driver::SetFormOf(oid));
  return text;
}

// The sets of an infrastructure activation without the adapter-wide settings.
std::vector<std::string> With(std::vector<std::uint32_t> keys) {
  using namespace driver;
  // The refused setting is drawn from this list, so it has to keep in step with what an activation
  // sends. If an OID here were never sent, its refusal would never bite, and the resulting success
  // would count as a wrong report.
  std::vector<std::uint32_t> oids = {OID_802_11_INFRASTRUCTURE_MODE,
                                     OID_CARD_PREAMBLE,
                                     OID_802_11_RTS_THRESHOLD,
                                     OID_802_11_FRAGMENTATION_THRESHOLD,
                                     OID_802_11_AUTHENTICATION_MODE,
                                     OID_802_11_ENCRYPTION_STATUS,
                                     OID_CARD_TX_POWER,
                                     OID_CARD_LEAP_CONFIG,
                                     OID_802_11_POWER_MODE,
                                     OID_CARD_AC_POWER_CAM,
                                     OID_802_11_SSID};
  oids.insert(oids.end(), keys.begin(), keys.end());
  std::vector<std::string> texts;
  for (std::uint32_t oid : oids) texts.push_back(SetOid(oid));
  return texts;
}

// Built on the first call and kept for the whole run, so references to its entries, such as the
// one the command thread holds, stay valid.
const std::vector<SoakProfile>& Profiles() {
  static const std::vector<SoakProfile> profiles = {
      {"SoakOpen", {"--ssid", "Lobby"}, "Lobby", "02-00-4C-00-00-01", With({})},
      {"SoakWep",
       {"--ssid", "Wep64", "--auth", "open", "--encryption", "wep", "--wep-key", "1:hex:0123456789"},
       "Wep64",
       "02-00-57-00-00-02",
       With({driver::OID_802_11_ADD_KEY, driver::OID_802_11_REMOVE_KEY})},
      {"SoakWpa",
       {"--ssid", "HomeWPA", "--auth", "wpa-psk", "--encryption", "tkip", "--psk", "tessaly-home"},
       "HomeWPA",
       "02-00-48-00-00-04",
       With({})},
      {"SoakWpa2",
       {"--ssid", "OfficeWPA2", "--auth", "wpa2-psk", "--encryption", "aes", "--psk", "tessaly-office"},
       "OfficeWPA2",
       "02-00-4F-00-00-05",
       With({})},
  };
  return profiles;
}

// The type counts as well as the bytes: the same data stored under another registry type is a
// change.
bool SameValue(const platform::RegValue& a, const platform::RegValue& b) {
  return a.name == b.name && a.type == b.type && a.data == b.data;
}

// The message a failure caused by `fault` must carry.
bool ReportsFault(SoakFault fault, const RunResult& r) {
  // kNone and kSignal fall to the default, because no failure is acceptable under them: an exit
  // status of 1 then ends up as a wrong report.
  switch (fault) {
    case SoakFault::kRefuse:
      return Contains(r.err, "the card refused ");
    case SoakFault::kRemove:
      return Contains(r.err, "no card found") || Contains(r.err, "went away") || Contains(r.out, "card removed");
    case SoakFault::kStopBefore:
    case SoakFault::kStopDuring:
      return Contains(r.err, "the card does not answer");
    default:
      return false;
  }
}

// Keeps the snapshots that later checks compare against. Prepare must have returned true before
// RunOne is called, since registry_ is null and the snapshots are empty until then.
class Soak {
 public:
  Soak(pid_t cardPid, std::uint32_t seed, std::ostream* log) : cardPid_(cardPid), random_(seed), log_(log) {}

  bool Prepare() {
    adapterKey_ = SimCardAdapterKey();
    registry_ = platform::OpenSystemRegistry();
    if (adapterKey_.empty() || !registry_) return false;
    for (const SoakProfile& p : Profiles()) {
      std::vector<std::string> args = {"profile", "add", p.name};
      args.insert(args.end(), p.add.begin(), p.add.end());
      if (RunTessalyctl(args).exitCode != 0) return false;
      // The snapshot is read back from the registry, not derived from the arguments, so later
      // comparisons are against what the add command really wrote.
      const auto values = registry_->Values(platform::RegRoot::LocalMachine, ProfileKey(p.name));
      if (!values) return false;
      stored_[p.name] = *values;
    }
    // Until an activation gets through, the configuration in force is the
    // one the card was installed with: that counts as whole too.
    std::vector<platform::RegValue> installed;
    // The first stored profile serves as the list of value names; the values themselves come from
    // the adapter key. This has to happen before any activation overwrites them, and a name
    // missing there fails the preparation.
    for (const platform::RegValue& v : stored_.begin()->second) {
      const auto current = registry_->GetValue(platform::RegRoot::LocalMachine, adapterKey_, v.name);
      if (!current) return false;
      installed.push_back(*current);
    }
    // With four profiles this makes five acceptable configurations: the installed one and one for
    // each profile.
    wholeConfigurations_ = {installed};
    for (const auto& [name, values] : stored_) wholeConfigurations_.push_back(values);
    return true;
  }

  void RunOne(SoakFigures& figures) {
    const SoakProfile& profile = Profiles()[Pick(Profiles().size())];
    // kCount is 6, so the draw gives 0 to 5, which is kNone to kSignal; kCount itself is never
    // drawn.
    const auto fault = static_cast<SoakFault>(Pick(static_cast<std::size_t>(SoakFault::kCount)));
    ++figures.activations;
    ++figures.faults[static_cast<std::size_t>(fault)];

    std::string refused;
    if (fault == SoakFault::kRefuse) {
      refused = profile.sets[Pick(profile.sets.size())];
      RunSimcardCtl({"refuse", refused, "1000"});
    } else if (fault == SoakFault::kRemove) {
      RunSimcardCtl({"remove"});
    } else if (fault == SoakFault::kSignal) {
      // Pick(40) gives 0 to 39, so the level lies between -40 and -79. It is set to -55 again
      // after the command.
      RunSimcardCtl({"signal", profile.bssid, std::to_string(-40 - static_cast<int>(Pick(40)))});
    } else if (fault == SoakFault::kStopBefore) {
      ::kill(cardPid_, SIGSTOP);
    }

    const auto started = Clock::now();
    RunResult result;
    // The command runs on a second thread so that this one can stop the card in the middle of it.
    // The thread writes `result` by reference, so nothing may read it before the join.
    std::thread command([&result, &profile] {
      result = RunProgram({TESSALYCTL_BIN, "profile", "activate", profile.name}, kCommandLimit);
    });
    bool stoppedDuring = false;
    if (fault == SoakFault::kStopDuring) {
      // Waits 0 to 399 ms, so the stop can fall early in the command, late in it, or after it has
      // ended.
      std::this_thread::sleep_for(milliseconds(Pick(400)));
      ::kill(cardPid_, SIGSTOP);
      stoppedDuring = true;
    }
    command.join();
    // Measured up to the join, so under kStopDuring the time is at least the random wait, even
    // when the command ended sooner.
    const auto took = std::chrono::duration_cast<milliseconds>(Clock::now() - started);
    figures.longestCommand = std::max(figures.longestCommand, took);
    figures.totalCommands += took;

    // Put the card back as it was before judging by what it reports.
    if (fault == SoakFault::kStopBefore || stoppedDuring) ::kill(cardPid_, SIGCONT);
    if (fault == SoakFault::kRefuse) RunSimcardCtl({"refuse", refused, "0"});
    if (fault == SoakFault::kRemove) RunSimcardCtl({"insert"});
    if (fault == SoakFault::kSignal) RunSimcardCtl({"signal", profile.bssid, "-55"});

    Judge(profile, fault, result, figures);
    // Runs whatever Judge decided: a command that was killed, or that crashed, must leave whole
    // profiles behind too.
    CheckStore(figures);
  }

 private:
  // Draws from 0 to n - 1, both included. `n` must be at least 1, because 0 - 1 wraps round to the
  // largest size_t.
  std::size_t Pick(std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(random_); }

  std::string ProfileKey(const std::string& name) const { return adapterKey_ + "\\Profile\\Station\\" + name; }

  // Only logs; the caller raises the matching counter.
  void Wrong(const std::string& what, const RunResult& r) {
    if (log_) *log_ << "wrong report: " << what << " (exit " << r.exitCode << ")\n" << r.out << r.err << "\n";
  }

  void Judge(const SoakProfile& profile, SoakFault fault, const RunResult& r, SoakFigures& figures) {
    // Must come before the crash check. A command killed at the limit ends by SIGKILL and carries
    // exit code 128 + 9 = 137, which would otherwise count as a crash.
    if (r.timedOut) {
      ++figures.timedOut;
      Wrong(std::string("hung with ") + SoakFaultName(fault), r);
      return;
    }
    // Codes from 128 up stand for a signal, for example 139 for SIGSEGV (11).
    if (r.exitCode >= 128) {
      ++figures.crashes;
      Wrong(std::string("crashed with ") + SoakFaultName(fault), r);
      return;
    }
    const bool failureExpected =
        fault == SoakFault::kRefuse || fault == SoakFault::kRemove || fault == SoakFault::kStopBefore;
    if (r.exitCode == 1 && ReportsFault(fault, r)) {
      ++figures.failuresReportedCorrectly;
      return;
    }
    // A card stopped during the command may have taken the activation first.
    if (r.exitCode == 0 && !failureExpected && Contains(r.out, std::string("activated ") + profile.name)) {
      // The command's own word is not enough: a second command asks for the link state and must
      // show the SSID of this very profile.
      const RunResult status = RunTessalyctl({"status"});
      if (Contains(status.out, "status: Connected") && Contains(status.out, std::string("ssid: ") + profile.ssid)) {
        ++figures.successesConfirmed;
        return;
      }
      ++figures.wrongReports;
      Wrong(std::string("success without the link, ") + SoakFaultName(fault), status);
      return;
    }
    // Whatever is left contradicts the fault, such as exit 0 although a setting was refused, or
    // exit 1 without the message that belongs to the fault.
    ++figures.wrongReports;
    Wrong(std::string(profile.name) + " with " + SoakFaultName(fault), r);
  }

  // Every stored profile as stored, and the configuration in force one whole
  // profile's values.
  void CheckStore(SoakFigures& figures) {
    bool whole = true;
    for (const auto& [name, values] : stored_) {
      const auto now = registry_->Values(platform::RegRoot::LocalMachine, ProfileKey(name));
      // The four-iterator form of std::equal also compares the lengths, so an added or deleted
      // value is noticed. The values are compared in the order the registry lists them.
      if (!now || !std::equal(now->begin(), now->end(), values.begin(), values.end(), SameValue)) whole = false;
    }
    const bool inForce =
        std::any_of(wholeConfigurations_.begin(), wholeConfigurations_.end(), [this](const auto& whole) {
          // Only the names in a snapshot are looked up, so other values under the adapter key play
          // no part. All of them must match the same snapshot; values taken partly from one
          // profile and partly from another do not pass where the two differ.
          return std::all_of(whole.begin(), whole.end(), [this](const platform::RegValue& v) {
            const auto current = registry_->GetValue(platform::RegRoot::LocalMachine, adapterKey_, v.name);
            return current && SameValue(*current, v);
          });
        });
    if (!whole || !inForce) {
      // Counts once per activation, even if both checks fail. The snapshots stay those of Prepare,
      // so a lasting change counts again after each later activation.
      ++figures.tornStores;
      if (log_) {
        *log_ << "torn store: profiles " << (whole ? "whole" : "changed") << ", in force "
              << (inForce ? "whole" : "torn") << "; values unlike the current profile:";
        // For the log only: the profile named by CurProfile is taken as the intended one, and the
        // values that differ from it are listed. If it is not one of the soak's profiles, no names
        // follow.
        const auto current = registry_->GetText(platform::RegRoot::LocalMachine, adapterKey_, "CurProfile");
        const auto profile = stored_.find(current.value_or(std::string()));
        if (profile != stored_.end()) {
          for (const platform::RegValue& v : profile->second) {
            const auto now = registry_->GetValue(platform::RegRoot::LocalMachine, adapterKey_, v.name);
            if (!now || !SameValue(*now, v)) *log_ << " " << v.name;
          }
        }
        *log_ << "\n";
      }
    }
  }

  // The process that receives SIGSTOP and SIGCONT.
  pid_t cardPid_;
  std::mt19937 random_;
  std::ostream* log_;
  std::unique_ptr<platform::Registry> registry_;
  std::string adapterKey_;
  // Profile name to the values read back right after it was added; not altered after Prepare.
  std::map<std::string, std::vector<platform::RegValue>> stored_;
  std::vector<std::vector<platform::RegValue>> wholeConfigurations_;  // as installed, and each stored profile
};

}  // namespace

// Returns string literals, so callers may keep the pointer. Values without a name of their own,
// kCount among them, give "?".
const char* SoakFaultName(SoakFault fault) {
  switch (fault) {
    case SoakFault::kNone:
      return "none";
    case SoakFault::kRefuse:
      return "refused setting";
    case SoakFault::kRemove:
      return "card removed";
    case SoakFault::kStopBefore:
      return "card stopped before";
    case SoakFault::kStopDuring:
      return "card stopped during";
    case SoakFault::kSignal:
      return "signal changed";
    case SoakFault::kCount:
      break;
  }
  return "?";
}

SoakFigures RunActivationSoak(pid_t cardPid, int count, std::uint32_t seed, std::ostream* log) {
  SoakFigures figures;
  Soak soak(cardPid, seed, log);
  if (!soak.Prepare()) {
    if (log) *log << "could not store the soak's profiles\n";
    // Counted as a wrong report so that a soak which never ran does not look like one without
    // errors.
    ++figures.wrongReports;
    return figures;
  }
  for (int i = 0; i < count; ++i) soak.RunOne(figures);
  return figures;
}

// The mean is whole milliseconds, rounded down: 2500 ms over 3 activations prints 833. With no
// activations it prints 0 and avoids dividing by zero.
void PrintSoakFigures(const SoakFigures& f, std::ostream& out) {
  out << "activations: " << f.activations << "\n";
  for (std::size_t i = 0; i < f.faults.size(); ++i) {
    out << "  fault " << SoakFaultName(static_cast<SoakFault>(i)) << ": " << f.faults[i] << "\n";
  }
  out << "failures reported correctly: " << f.failuresReportedCorrectly << "\n"
      << "successes confirmed by the card: " << f.successesConfirmed << "\n"
      << "wrong reports: " << f.wrongReports << "\n"
      << "crashes: " << f.crashes << "\n"
      << "hung (killed after " << kCommandLimit.count() << " s): " << f.timedOut << "\n"
      << "torn or changed stores: " << f.tornStores << "\n"
      << "longest command: " << f.longestCommand.count() << " ms\n"
      << "mean command: " << (f.activations ? f.totalCommands.count() / f.activations : 0) << " ms\n";
}

}  // namespace tessaly::testing
