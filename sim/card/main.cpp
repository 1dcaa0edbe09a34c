// tessaly-simcard: the simulated card. Serves the card's device socket and
// its control socket under $TESSALY_ROOT/run, publishes its device entry and
// driver key, and runs until SIGTERM or SIGINT. `tessaly-simcard ctl ...`
// drives a running card.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "card/card_registration.h"
#include "card/control.h"
#include "card/scenario.h"
#include "card/sim_card.h"
#include "card/time_source.h"
#include "cardside/card_program.h"
#include "cardside/control_server.h"
#include "platform/device_tree.h"
#include "platform/install_layout.h"
#include "platform/machine_state.h"
#include "platform/registry.h"
#include "platform/socket_transport.h"
#include "platform/system_root.h"

namespace {

using namespace tessaly;

constexpr const char* kProgram = "tessaly-simcard";
constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

// The default world, installed with the programs (found relative to this
// program, see platform/install_layout.h).
std::string DefaultScenarioFile() {
  return (platform::DataFolder() / "scenarios" / "default.json").string();
}

// Goes to stdout when help was asked for and to stderr after a usage error. The trace figures come
// from the constants the card uses, so the text follows when they change.
void PrintUsage(std::FILE* out) {
  std::fprintf(out,
               "Usage: tessaly-simcard [--scenario FILE] [--name NAME] [--trace-limit BYTES]\n"
               "       tessaly-simcard ctl [--name NAME] COMMAND\n"
               "Runs the simulated wireless card under $TESSALY_ROOT until SIGTERM or SIGINT;\n"
               "prints 'device PATH' once it serves. Default scenario: %s, name: card0.\n"
               "The trace keeps the last %zu sets and at most BYTES of their lines\n"
               "(default %zu, at least %zu); older sets are dropped.\n"
               "Commands for a running card:\n"
               "  trace                 the sets received, oldest first: SET 0xOID HEX [refused],\n"
               "                        after '# N older sets dropped' when some were\n"
               "  clear-trace           forget the trace\n"
               "  remove | insert       pull the card out / put it back\n"
               "  refuse 0xOID COUNT    refuse the next COUNT sets of that OID\n"
               "  signal BSSID DBM      pin a network's signal (BSSID as 02-00-00-00-00-01)\n"
               "  hw-radio on|off       the hardware radio switch\n"
               "Exit status: 0 ok, 1 failed or no such card, 2 bad usage.\n",
               DefaultScenarioFile().c_str(), sim::kTraceCapacity, sim::kDefaultTraceLimitBytes,
               sim::kMinTraceLimitBytes);
}

// The device and control sockets share a folder and a stem and differ only in suffix, so a card
// name is enough for ctl to find a running card. Callers check the name with IsValidCardName
// first, which keeps the path inside that folder.
std::filesystem::path DevicePathOf(const std::string& name) {
  return platform::CardSocketFolder() / ("simcard-" + name + ".sock");
}

std::filesystem::path ControlPathOf(const std::string& name) {
  return platform::CardSocketFolder() / ("simcard-" + name + ".ctl");
}

// Sends one command to a running card. "--name" counts only as the first argument; anywhere later
// it is taken as part of the command.
int RunControl(const std::vector<std::string>& args) {
  std::string name = "card0";
  std::size_t at = 0;
  if (at < args.size() && args[at] == "--name") {
    if (at + 1 >= args.size()) {
      std::fprintf(stderr, "tessaly-simcard ctl: --name needs a value\n");
      return kExitUsage;
    }
    name = args[at + 1];
    at += 2;
  }
  if (!sim::IsValidCardName(name)) {
    std::fprintf(stderr, "tessaly-simcard ctl: bad card name '%s'\n", name.c_str());
    return kExitUsage;
  }
  const std::vector<std::string> words(args.begin() + static_cast<std::ptrdiff_t>(at), args.end());
  std::string error;
  // The command is parsed here only to report bad usage before any connection is made, so exit
  // status 2 does not depend on a card running. The card parses the line again. "auth" is not
  // known to this parser and so cannot be sent with ctl.
  if (!sim::ParseControlCommand(words, error)) {
    std::fprintf(stderr, "tessaly-simcard ctl: %s\n", error.c_str());
    PrintUsage(stderr);
    return kExitUsage;
  }
  std::string line;
  // Joins the words with single spaces, with none before the first, in the form SplitWords takes
  // apart at the other end: "signal", "02-00-00-00-00-01" and "-60" become "signal
  // 02-00-00-00-00-01 -60".
  for (const std::string& word : words) line += (line.empty() ? "" : " ") + word;
  // The reply lines are printed as they arrive: a trace may be long.
  using Status = cardline::ControlReplyReader::Status;
  cardline::ControlReplyReader reader;
  const auto print = [](std::string_view out) {
    std::fwrite(out.data(), 1, out.size(), stdout);
    std::fputc('\n', stdout);
  };
  // The callback returns false once the reader finds the reply malformed, as nothing after that
  // point can be used.
  const bool exchanged = cardline::StreamControlLine(
      ControlPathOf(name).string(), line,
      [&](std::string_view bytes) {
        reader.Feed(bytes, print);
        return reader.status() != Status::Malformed;
      },
      error);
  // The order of these checks matters. A failed exchange that left the reader pending is reported
  // as no running card, and any other failed exchange as a broken reply. Finish() is called only
  // after a complete exchange, and the card's own refusal is looked at last.
  if (!exchanged && reader.status() == Status::Pending) {
    std::fprintf(stderr, "tessaly-simcard ctl: no card '%s' runs (%s)\n", name.c_str(), error.c_str());
    return kExitFailed;
  }
  // Lines printed before the break stay on stdout, so a script has to look at the exit status to
  // know whether a trace is complete.
  if (!exchanged || !reader.Finish()) {
    std::fprintf(stderr, "tessaly-simcard ctl: the card's reply is malformed or cut short\n");
    return kExitFailed;
  }
  if (reader.status() == Status::Failed) {
    std::fprintf(stderr, "tessaly-simcard ctl: %s\n", reader.message().c_str());
    return kExitFailed;
  }
  // Output is buffered, so a full disk or a closed pipe may show only at this flush; it then
  // counts as a failure.
  return std::fflush(stdout) == 0 ? kExitOk : kExitFailed;
}

// BYTES for --trace-limit: decimal, within the bounds the trace takes.
std::optional<std::size_t> ParseTraceLimit(const std::string& text) {
  // Twelve digits at most, so the largest value, 999999999999, fits a 64-bit size_t without an
  // overflow check in the loop. Signs and unit suffixes fail the digit test.
  if (text.empty() || text.size() > 12) return std::nullopt;
  std::size_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::size_t>(c - '0');
  }
  if (value < sim::kMinTraceLimitBytes) return std::nullopt;
  return value;
}

// Remove and insert: the device socket stops and starts, the device entry
// follows. Called from the control thread only.
class CardPresence final : public sim::DevicePresence {
 public:
  // Card and scenario are kept by reference and must outlive this object; name and path are its
  // own copies.
  CardPresence(sim::SimCard& card, const sim::Scenario& scenario, std::string name, std::string devicePath)
      : card_(card), scenario_(scenario), name_(std::move(name)), devicePath_(std::move(devicePath)) {}

  // Serves the socket first and publishes the entry afterwards, so a reader who finds the entry
  // present can already connect. False can mean that only publishing failed, with the server still
  // running, so the caller has to call Shutdown() then.
  bool Start() {
    if (!server_.Start(devicePath_, [this](const platform::RequestFrame& r) { return card_.Handle(r); })) {
      return false;
    }
    present_ = true;
    return Publish();
  }

  // The entry stays in the device tree, marked as not present; only Shutdown() takes it out.
  bool Remove() override {
    server_.Stop();
    present_ = false;
    return Publish();
  }

  bool Insert() override {
    // Inserting a card that is already in succeeds and changes nothing; going on would restart the
    // driver under a connected client.
    if (present_) return true;
    card_.Restart();  // a card put back starts its driver afresh
    return Start();
  }

  // Ends the card's presence for good by deleting the entry. The driver key in the registry is not
  // touched, so settings last until the next run.
  void Shutdown() {
    server_.Stop();
    platform::DeviceTree::ForSystemRoot().Remove(sim::DeviceId(name_));
  }

 private:
  // Writes the entry from the current present_, so callers set that flag first.
  bool Publish() {
    return platform::DeviceTree::ForSystemRoot().Publish(sim::MakeDeviceEntry(scenario_, name_, devicePath_, present_));
  }

  sim::SimCard& card_;
  const sim::Scenario& scenario_;
  std::string name_;
  std::string devicePath_;
  platform::SocketServer server_;
  bool present_ = false;
};

// Runs the card from argument parsing to shutdown. Everything that can fail on bad input is
// checked before the run folder, the sockets, the registry or the device tree are touched.
int RunCard(const std::vector<std::string>& args) {
  std::string scenarioFile = DefaultScenarioFile();
  std::string name = "card0";
  std::size_t traceLimit = sim::kDefaultTraceLimitBytes;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--help" || arg == "-h") {
      PrintUsage(stdout);
      return kExitOk;
    }
    // An option given last without its value does not match here and is reported as an unexpected
    // argument. When an option is repeated, the later value wins.
    if ((arg == "--scenario" || arg == "--name") && i + 1 < args.size()) {
      (arg == "--scenario" ? scenarioFile : name) = args[++i];
      continue;
    }
    if (arg == "--trace-limit" && i + 1 < args.size()) {
      const auto limit = ParseTraceLimit(args[++i]);
      if (!limit) {
        std::fprintf(stderr, "tessaly-simcard: bad --trace-limit '%s' (bytes, at least %zu)\n", args[i].c_str(),
                     sim::kMinTraceLimitBytes);
        return kExitUsage;
      }
      traceLimit = *limit;
      continue;
    }
    std::fprintf(stderr, "tessaly-simcard: unexpected argument '%s'\n", arg.c_str());
    PrintUsage(stderr);
    return kExitUsage;
  }
  if (!sim::IsValidCardName(name)) {
    std::fprintf(stderr, "tessaly-simcard: bad card name '%s' (1-32 letters, digits, '-', '_')\n", name.c_str());
    return kExitUsage;
  }
  sim::Scenario scenario;
  std::string error;
  if (!sim::LoadScenarioFile(scenarioFile, scenario, error)) {
    std::fprintf(stderr, "tessaly-simcard: %s\n", error.c_str());
    return kExitFailed;
  }

  if (!cardside::MakeRunFolder(kProgram)) return kExitFailed;
  cardside::StopSignals stopSignals;  // before any thread starts

  sim::SteadyTimeSource clock;
  sim::SimCard card(scenario, clock, traceLimit);
  const std::string devicePath = DevicePathOf(name).string();
  // Declared after the card and scenario it refers to, so it is destroyed before them.
  CardPresence presence(card, scenario, name, devicePath);

  cardside::ControlServer control;
  // The handler uses the card and presence by reference, so this server must stop before they go
  // away. Starting it ahead of the registration steps means that a card which cannot get its
  // control socket leaves without having written a driver key or a device entry.
  if (!control.Start(
          ControlPathOf(name).string(),
          [&](const std::string& line, const cardside::ReplyWriter& write) {
            sim::ServeControlLine(line, card, presence, write);
          },
          error)) {
    std::fprintf(stderr, "tessaly-simcard: %s\n", error.c_str());
    return kExitFailed;
  }

  // The key is installed before the device entry that names it is published. The result is not
  // looked at: a card without its key still serves.
  cardside::InstallDriverKeyOrWarn(kProgram, [&](platform::Registry& registry, std::string& failure) {
    return sim::InstallDriverKey(registry, scenario, failure);
  });

  if (!presence.Start()) {
    std::fprintf(stderr, "tessaly-simcard: cannot serve %s or publish the device entry\n", devicePath.c_str());
    // Start() may have failed after its server came up, so both servers are stopped and the entry
    // is removed here too.
    control.Stop();
    presence.Shutdown();
    return kExitFailed;
  }
  cardside::AnnounceDevice(devicePath);
  stopSignals.Wait();
  // Control stops first, so that no insert command can bring the device server back after
  // Shutdown() has stopped it.
  control.Stop();
  presence.Shutdown();
  return kExitOk;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  // "ctl" chooses the client only as the first argument; in any other place RunCard rejects it,
  // unless it is an option's value.
  if (!args.empty() && args[0] == "ctl") {
    return RunControl(std::vector<std::string>(args.begin() + 1, args.end()));
  }
  return RunCard(args);
}
