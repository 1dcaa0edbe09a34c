#pragma once
// The project's own programs as whole processes under the test's system root:
// tessaly-simcard (started and waited for until it serves, or its ctl
// commands run) and tessalyctl.
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "support/process.h"

namespace tessaly::testing {

// `tessaly-simcard ctl ARGS...` run to its end.
RunResult RunSimcardCtl(const std::vector<std::string>& args);

// The simulated card's set trace (`tessaly-simcard ctl trace`), one line a
// set (without the line counting dropped sets); a failed run fails the test.
std::vector<std::string> SimcardTrace();

// `tessalyctl ARGS...` run to its end; stdin from `stdinFile` (empty:
// /dev/null).
RunResult RunTessalyctl(const std::vector<std::string>& args, const std::string& stdinFile = {});

struct SimCard {
  std::unique_ptr<Process> process;  // nullptr when it could not be started
  std::string devicePath;            // empty when it did not come up
};

// Starts `tessaly-simcard ARGS...` and waits for its first line, the
// "device PATH" line it prints once it serves.
SimCard StartSimCard(const std::vector<std::string>& args = {},
                     std::chrono::milliseconds timeout = std::chrono::seconds(20));

// The driver key (below HKEY_LOCAL_MACHINE) of a simulated card published in
// the device tree of the current system root; empty when it is not there.
std::string SimCardAdapterKey(const std::string& deviceName = "simcard-card0");

}  // namespace tessaly::testing
