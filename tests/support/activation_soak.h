#pragma once
// Activations of random stored profiles with faults injected at random:
// settings the card refuses, the card removed, the card stopped (before or
// during a command) and signals moved. Each command's exit status is checked
// against what the card really did, every stored profile and the
// configuration in force against whole profiles. Needs a running
// tessaly-simcard (default world, card0) under the current system root.
#include <sys/types.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <ostream>
#include <string>

namespace tessaly::testing {

enum class SoakFault { kNone, kRefuse, kRemove, kStopBefore, kStopDuring, kSignal, kCount };

const char* SoakFaultName(SoakFault fault);

struct SoakFigures {
  int activations = 0;
  std::array<int, static_cast<std::size_t>(SoakFault::kCount)> faults{};
  int failuresReportedCorrectly = 0;  // exit 1 with the fault's own message
  int successesConfirmed = 0;         // exit 0 and the card reports the link
  int wrongReports = 0;
  int crashes = 0;     // ended by a signal
  int timedOut = 0;    // killed by the harness
  int tornStores = 0;  // a stored profile changed, or the configuration in force is no whole profile
  std::chrono::milliseconds longestCommand{0};
  std::chrono::milliseconds totalCommands{0};
};

// `log` (may be null) gets one line per wrong report.
SoakFigures RunActivationSoak(pid_t cardPid, int count, std::uint32_t seed, std::ostream* log);

void PrintSoakFigures(const SoakFigures& figures, std::ostream& out);

}  // namespace tessaly::testing
