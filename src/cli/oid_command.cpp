// tessalyctl oid: one raw query or set against the card, through the same
// channel the utility uses (so a refused set is retried every 500 ms).
#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cli/cli_text.h"
#include "cli/commands.h"
#include "driver/adapter_discovery.h"
#include "driver/oid_catalog.h"
#include "driver/oid_channel.h"
#include "platform/device_tree.h"
#include "platform/event_loop.h"
#include "platform/hex_text.h"
#include "platform/machine_state.h"
#include "platform/registry.h"
#include "platform/socket_transport.h"
#include "platform/system_root.h"

namespace tessaly::cli {
namespace {

// Also bounds the waiting time in RunSet: 100 tries allow 100 * 2500 + 1000 = 251000 ms.
constexpr int kMaxTries = 100;

void PrintUsage(std::FILE* out) {
  std::fprintf(out,
               "Usage: tessalyctl oid query 0xOID LENGTH\n"
               "       tessalyctl oid set 0xOID HEX [--tries N]\n"
               "Queries or sets one OID of the card under $TESSALY_ROOT.\n"
               "  query  prints 'ok BYTES_RETURNED' or 'failed', then the payload in hex\n"
               "         (LENGTH bytes, zero where the driver wrote nothing).\n"
               "  set    sends HEX (an even number of hex digits; '' or - for no payload)\n"
               "         with the set flag; a refused set is retried every 500 ms until N\n"
               "         attempts are spent (default 3). Prints 'ok' when an attempt was\n"
               "         accepted, else 'failed'.\n"
               "Exit status: 0 ok, 1 failed or no card, 2 bad arguments.\n");
}

int UsageError(const char* what) {
  return ReportUsageError("oid", what);
}

// Takes plain decimal digits, so a sign, a space or a 0x prefix is refused. Both limits are
// inclusive.
std::optional<long> ParseCount(const std::string& text, long min, long max) {
  // Nine digits fit even a 32-bit long, so the sum below cannot overflow before the range is
  // tested.
  if (text.empty() || text.size() > 9) return std::nullopt;
  long value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  if (value < min || value > max) return std::nullopt;
  return value;
}

std::optional<std::vector<std::uint8_t>> ParseHex(const std::string& text) {
  // An engaged but empty vector means no payload, which the caller must keep apart from
  // std::nullopt, the sign of bad input.
  if (text == "-") return std::vector<std::uint8_t>{};
  // Two digits make a byte, so the payload size is known from the text and an oversized one is
  // refused before it is converted.
  if (text.size() / 2 > platform::kMaxFramePayload) return std::nullopt;
  return platform::ParseHexBytes(text);
}

// The card as the utility finds it: a supported, openable network device
// with its driver key. Only the device path is needed here, so none of the
// card probes (which write the registry) run.
std::optional<std::string> FindCardPath() {
  const std::unique_ptr<platform::Registry> registry = platform::OpenSystemRegistry();
  if (!registry) return std::nullopt;
  platform::SocketTransport transport;
  const platform::DeviceTree devices = platform::DeviceTree::ForSystemRoot();
  driver::FirstCardChooser chooser;
  // The discovery is given the objects declared above it, so they are destroyed after it.
  driver::AdapterDiscovery discovery(devices, *registry, transport, chooser);
  driver::LinuxSystemProbe system;
  driver::CardState card;
  driver::ProbeOperatingSystem(card, system);
  if (!discovery.DiscoverAdapter(card)) return std::nullopt;
  // The path is returned as a string of its own; `card` and the transport used for the search end
  // here, and RunQuery and RunSet each create a new transport.
  return card.devicePath;
}

int RunQuery(std::uint32_t oid, std::size_t length, const std::string& devicePath) {
  platform::SocketTransport transport;
  platform::EventLoop loop;
  driver::OidChannel channel(transport, loop);
  channel.SetDevicePath(devicePath);
  // Sized and zeroed in advance, so the payload line has two digits for each requested byte
  // however much the driver wrote: with LENGTH 4 and two bytes returned, 'ok 2' is followed by
  // eight digits, the last four zero if the driver wrote only the first two bytes.
  std::vector<std::uint8_t> buffer(length, 0);
  std::uint32_t bytesReturned = 0;
  const bool ok = channel.Query(oid, buffer, bytesReturned);
  if (ok) {
    std::printf("ok %u\n", bytesReturned);
  } else {
    std::printf("failed\n");
  }
  // Printed after a failure too, so a query gives two lines either way; with LENGTH 0 the second
  // is empty.
  std::printf("%s\n", platform::LowerHex(buffer).c_str());
  return ok ? kExitOk : kExitFailed;
}

// The first attempt is made inside Set, and its result is returned directly. Later attempts are
// reported through the observer while the event loop runs, so success can come from either of two
// places.
int RunSet(std::uint32_t oid, const std::vector<std::uint8_t>& payload, int tries, const std::string& devicePath) {
  platform::SocketTransport transport;
  platform::EventLoop loop;
  driver::OidChannel channel(transport, loop);
  channel.SetDevicePath(devicePath);
  bool retryWritten = false;
  // Registered before Set, so that no outcome of a retry is missed. It writes to a local by
  // reference, which is why the waiting and the discarding below happen before this function
  // returns.
  channel.SetRetryObserver([&retryWritten](std::uint32_t, driver::OidChannel::RetryOutcome outcome) {
    if (outcome == driver::OidChannel::RetryOutcome::kWritten) retryWritten = true;
  });
  std::uint32_t bytesReturned = 0;
  const bool firstWritten = channel.Set(oid, payload, bytesReturned, tries);
  if (!firstWritten) {
    // Each retry waits 500 ms and an exchange may take up to the transport's
    // timeout; beyond that the card is not answering at all.
    const auto limit = std::chrono::milliseconds(tries * 2500 + 1000);
    // Ends as soon as no retry is pending, or at the limit: the default of 3 tries allows 3 * 2500
    // + 1000 = 8500 ms.
    loop.RunUntil([&channel] { return channel.PendingRetries().empty(); }, limit);
    // After a timeout a retry may still be pending; it is dropped so that it cannot follow the
    // result printed below.
    channel.DiscardRetries();
  }
  // An empty list of pending retries does not show success, since it also empties when the
  // attempts are spent. Only the flag from the observer tells the two apart.
  const bool ok = firstWritten || retryWritten;
  std::printf("%s\n", ok ? "ok" : "failed");
  return ok ? kExitOk : kExitFailed;
}

}  // namespace

// Parses everything into `oid`, `length`, `payload` and `tries` first, and only then looks for the
// card and runs the query or set. A usage error is therefore reported the same way whether or not
// a card is present.
int RunOidCommand(const Args& args) {
  if (WantsHelp(args) || SubcommandWantsHelp(args)) {
    PrintUsage(stdout);
    return kExitOk;
  }
  if (args.empty()) return UsageError("missing sub-command");
  const std::string& action = args[0];

  std::uint32_t oid = 0;
  std::size_t length = 0;
  std::vector<std::uint8_t> payload;
  int tries = 3;
  if (action == "query") {
    if (args.size() != 3) return UsageError("query takes 0xOID LENGTH");
    const auto parsedOid = platform::ParseHexWord(args[1]);
    if (!parsedOid) return UsageError("OID must be up to 8 hex digits");
    // The driver takes an OID carrying the set flag as a write of the
    // buffer; a query must never change the card.
    if (*parsedOid & driver::OID_SET_FLAG) return UsageError("a query OID must not carry the set flag 0x00800000");
    // Zero is allowed and gives an empty buffer. The lower limit also makes the later cast to
    // size_t lossless.
    const auto parsedLength = ParseCount(args[2], 0, platform::kMaxFramePayload);
    if (!parsedLength) return UsageError("LENGTH must be a number from 0 to 65536");
    oid = *parsedOid;
    length = static_cast<std::size_t>(*parsedLength);
  } else if (action == "set") {
    // Three arguments are the plain form and five include --tries with its number; four would be
    // an option without its value.
    if (args.size() != 3 && args.size() != 5) return UsageError("set takes 0xOID HEX [--tries N]");
    const auto parsedOid = platform::ParseHexWord(args[1]);
    if (!parsedOid) return UsageError("OID must be up to 8 hex digits");
    const auto parsedPayload = ParseHex(args[2]);
    if (!parsedPayload) return UsageError("HEX must be an even number of hex digits");
    if (args.size() == 5) {
      if (args[3] != "--tries") return UsageError("unknown option");
      // At least 1, so the first attempt is always made; the upper limit of 100 makes the cast to
      // int lossless.
      const auto parsedTries = ParseCount(args[4], 1, kMaxTries);
      if (!parsedTries) return UsageError("--tries must be a number from 1 to 100");
      tries = static_cast<int>(*parsedTries);
    }
    oid = *parsedOid;
    payload = *parsedPayload;
  } else {
    return UsageError("unknown sub-command");
  }

  const auto devicePath = FindCardPath();
  if (!devicePath) {
    std::fprintf(stderr, "tessalyctl oid: no card found under %s\n", platform::MachineStateFolder().string().c_str());
    return kExitFailed;
  }
  // Other actions have already returned with a usage error, so whatever is not a query here is a
  // set.
  return action == "query" ? RunQuery(oid, length, *devicePath) : RunSet(oid, payload, tries, *devicePath);
}

}  // namespace tessaly::cli
