/*
 * Puts the caller's arguments behind a fixed program path and runs the result, either to its end
 * for a RunResult or, for the serving card, as a Process that the returned SimCard owns. The
 * adapter key is looked up in the device tree instead, without starting anything.
 */
#include "support/sim_programs.h"

#include "driver/adapter_discovery.h"
#include "platform/device_tree.h"

#include <gtest/gtest.h>

namespace tessaly::testing {
namespace {

std::vector<std::string> Command(std::vector<std::string> head, const std::vector<std::string>& args) {
  head.insert(head.end(), args.begin(), args.end());
  return head;
}

}  // namespace

RunResult RunSimcardCtl(const std::vector<std::string>& args) {
  return RunProgram(Command({TESSALY_SIMCARD_BIN, "ctl"}, args));
}

std::vector<std::string> SimcardTrace() {
  const RunResult r = RunSimcardCtl({"trace"});
  // An EXPECT, so whatever lines came out are still returned after a failed run.
  EXPECT_EQ(r.exitCode, 0) << r.err;
  std::vector<std::string> lines = SplitLines(r.out);
  // Once older sets were dropped, the first line says how many.
  if (!lines.empty() && lines.front().rfind("# ", 0) == 0) lines.erase(lines.begin());
  return lines;
}

RunResult RunTessalyctl(const std::vector<std::string>& args, const std::string& stdinFile) {
  // Generous: an activation waits for the network's answer and retries sets
  // the card refuses.
  return RunProgram(Command({TESSALYCTL_BIN}, args), std::chrono::seconds(60), stdinFile);
}

SimCard StartSimCard(const std::vector<std::string>& args, std::chrono::milliseconds timeout) {
  SimCard card;
  card.process = Process::Start(Command({TESSALY_SIMCARD_BIN}, args));
  if (!card.process) return card;
  const std::string prefix = "device ";
  std::string line;
  // Matches only at position 0, so "device /a" gives "/a". After a timeout or another first line
  // the path stays empty while `process` is still set, which tells this failure from one to start.
  if (card.process->ReadLine(line, timeout) && line.rfind(prefix, 0) == 0) card.devicePath = line.substr(prefix.size());
  return card;
}

std::string SimCardAdapterKey(const std::string& deviceName) {
  const auto entry = platform::DeviceTree::ForSystemRoot().Find(deviceName);
  return entry ? std::string(driver::kNetClassKeyNt) + "\\" + entry->driverKeyName : std::string();
}

}  // namespace tessaly::testing
