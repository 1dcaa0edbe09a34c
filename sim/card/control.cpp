#include "card/control.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

#include "card/port_authorization.h"
#include "card/sim_card.h"

namespace tessaly::sim {

using cardline::ControlReply;
using cardline::EncodeControlReply;
using cardline::kMaxControlLine;
using cardline::WriteAllWithin;

namespace {

constexpr int kReadTimeoutMs = 3000;
constexpr int kWriteTimeoutMs = 5000;

std::optional<std::uint32_t> ParseHexWord(const std::string& text) {
  std::string digits = text;
  if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) digits = digits.substr(2);
  if (digits.empty() || digits.size() > 8) return std::nullopt;
  std::uint32_t value = 0;
  for (char c : digits) {
    int d = -1;
    if (c >= '0' && c <= '9')
      d = c - '0';
    else if (c >= 'a' && c <= 'f')
      d = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F')
      d = c - 'A' + 10;
    if (d < 0) return std::nullopt;
    value = (value << 4) | static_cast<std::uint32_t>(d);
  }
  return value;
}

std::optional<long> ParseDecimal(const std::string& text, long min, long max) {
  std::size_t at = 0;
  bool negative = false;
  if (!text.empty() && (text[0] == '-' || text[0] == '+')) {
    negative = text[0] == '-';
    at = 1;
  }
  if (at >= text.size() || text.size() - at > 9) return std::nullopt;
  long value = 0;
  for (; at < text.size(); ++at) {
    if (text[at] < '0' || text[at] > '9') return std::nullopt;
    value = value * 10 + (text[at] - '0');
  }
  if (negative) value = -value;
  if (value < min || value > max) return std::nullopt;
  return value;
}

// Reads and drops what a client still sends (bounded in bytes and time), so
// that closing does not reset the connection before it has read our reply.
void DrainBriefly(int fd) {
  ::shutdown(fd, SHUT_WR);
  std::size_t dropped = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
  while (dropped < (1u << 20)) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return;
    pollfd p{fd, POLLIN, 0};
    const int ready = ::poll(&p, 1, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return;
    char buffer[4096];
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) return;
    dropped += static_cast<std::size_t>(n);
  }
}

}  // namespace

std::vector<std::string> SplitWords(const std::string& line) {
  std::vector<std::string> words;
  std::string word;
  for (char c : line) {
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
      if (!word.empty()) words.push_back(std::move(word));
      word.clear();
    } else {
      word.push_back(c);
    }
  }
  if (!word.empty()) words.push_back(std::move(word));
  return words;
}

std::optional<ControlCommand> ParseControlCommand(const std::vector<std::string>& words, std::string& error) {
  using Kind = ControlCommand::Kind;
  if (words.empty()) {
    error = "no command";
    return std::nullopt;
  }
  const std::string& name = words[0];
  const std::size_t args = words.size() - 1;
  auto wrongCount = [&](const char* usage) {
    error = std::string("usage: ") + usage;
    return std::nullopt;
  };
  ControlCommand command;
  if (name == "trace" || name == "clear-trace" || name == "remove" || name == "insert") {
    if (args != 0)
      return wrongCount(name == "trace"         ? "trace"
                        : name == "clear-trace" ? "clear-trace"
                        : name == "remove"      ? "remove"
                                                : "insert");
    command.kind = name == "trace"         ? Kind::Trace
                   : name == "clear-trace" ? Kind::ClearTrace
                   : name == "remove"      ? Kind::Remove
                                           : Kind::Insert;
    return command;
  }
  if (name == "refuse") {
    if (args != 2) return wrongCount("refuse 0xOID COUNT");
    const auto oid = ParseHexWord(words[1]);
    const auto count = ParseDecimal(words[2], 0, 1000000);
    if (!oid) return error = "refuse: bad OID '" + words[1] + "'", std::nullopt;
    if (!count) return error = "refuse: bad COUNT '" + words[2] + "' (0-1000000)", std::nullopt;
    command.kind = Kind::Refuse;
    command.oid = *oid;
    command.count = static_cast<std::uint32_t>(*count);
    return command;
  }
  if (name == "signal") {
    if (args != 2) return wrongCount("signal BSSID DBM");
    const auto bssid = ParseMacAddress(words[1]);
    const auto dbm = ParseDecimal(words[2], -120, 0);
    if (!bssid) return error = "signal: bad BSSID '" + words[1] + "'", std::nullopt;
    if (!dbm) return error = "signal: bad DBM '" + words[2] + "' (-120..0)", std::nullopt;
    command.kind = Kind::Signal;
    command.bssid = *bssid;
    command.dbm = static_cast<int>(*dbm);
    return command;
  }
  if (name == "hw-radio") {
    if (args != 1 || (words[1] != "on" && words[1] != "off")) return wrongCount("hw-radio on|off");
    command.kind = Kind::HardwareRadio;
    command.on = words[1] == "on";
    return command;
  }
  error = "unknown command '" + name + "'";
  return std::nullopt;
}

ControlReply ExecuteControlLine(const std::string& line, SimCard& card, DevicePresence& presence) {
  using Kind = ControlCommand::Kind;
  ControlReply reply;
  std::string error;
  const std::vector<std::string> words = SplitWords(line);
  // The supplicant's handshake has its own small grammar.
  if (!words.empty() && words[0] == "auth") return ExecutePortCommand(words, card);
  const std::optional<ControlCommand> command = ParseControlCommand(words, error);
  if (!command) {
    reply.message = error;
    return reply;
  }
  reply.ok = true;
  switch (command->kind) {
    case Kind::Trace:
      WriteTraceText(card.TraceSnapshot(), [&](std::string_view text) {
        for (std::size_t at = 0; at < text.size();) {
          const std::size_t end = std::min(text.find('\n', at), text.size());
          reply.lines.emplace_back(text.substr(at, end - at));
          at = end + 1;
        }
        return true;
      });
      break;
    case Kind::ClearTrace:
      card.ClearTrace();
      break;
    case Kind::Remove:
      if (!presence.Remove()) reply = {false, "the card could not be removed", {}};
      break;
    case Kind::Insert:
      if (!presence.Insert()) reply = {false, "the card could not be inserted", {}};
      break;
    case Kind::Refuse:
      card.RefuseNextSets(command->oid, command->count);
      break;
    case Kind::Signal:
      if (!card.SetSignal(command->bssid, command->dbm)) {
        reply = {false, "no network with BSSID " + FormatMacAddress(command->bssid), {}};
      }
      break;
    case Kind::HardwareRadio:
      card.SetHardwareRadio(command->on);
      break;
  }
  return reply;
}

void ServeControlLine(const std::string& line, SimCard& card, DevicePresence& presence, const ReplyWriter& write) {
  std::string error;
  const std::optional<ControlCommand> command = ParseControlCommand(SplitWords(line), error);
  if (command && command->kind == ControlCommand::Kind::Trace) {
    const SetTrace snapshot = card.TraceSnapshot();
    if (write("OK\n")) WriteTraceText(snapshot, write);
    return;
  }
  write(EncodeControlReply(ExecuteControlLine(line, card, presence)));
}

ControlServer::~ControlServer() {
  Stop();
}

bool ControlServer::Start(const std::string& socketPath, Handler handler, std::string& error) {
  Stop();
  handler_ = std::move(handler);
  using Result = platform::UnixSocketListener::StartResult;
  switch (listener_.Start(socketPath, [this](int client, int stopFd) { ServeOne(client, stopFd); })) {
    case Result::kStarted:
      return true;
    case Result::kBadPath:
      error = socketPath + ": path too long for a socket";
      break;
    case Result::kLiveServer:
      error = socketPath + ": a card of this name is already running";
      break;
    case Result::kNotASocket:
      error = socketPath + ": exists and is not a socket";
      break;
    case Result::kSystemError:
      error = socketPath + ": " + std::strerror(errno);
      break;
  }
  return false;
}

void ControlServer::Stop() {
  listener_.Stop();
}

void ControlServer::ServeOne(int client, int stopFd) {
  // Non-blocking: every read and write below waits in poll with a deadline.
  ::fcntl(client, F_SETFL, ::fcntl(client, F_GETFL) | O_NONBLOCK);
  std::string line;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kReadTimeoutMs);
  for (;;) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return;  // a client that says nothing is dropped
    pollfd fds[2] = {{client, POLLIN, 0}, {stopFd, POLLIN, 0}};
    const int ready = ::poll(fds, 2, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0 || (fds[1].revents & POLLIN)) return;
    char buffer[256];
    const ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) return;  // closed before a whole line
    line.append(buffer, static_cast<std::size_t>(n));
    const std::size_t end = line.find('\n');
    if (end != std::string::npos && end <= kMaxControlLine) {
      line.resize(end);
      break;
    }
    if (line.size() > kMaxControlLine) {
      WriteAllWithin(client, EncodeControlReply({false, "command line too long", {}}), kWriteTimeoutMs);
      DrainBriefly(client);
      return;
    }
  }
  const bool printable =
      std::all_of(line.begin(), line.end(), [](char c) { return (c >= 0x20 && c < 0x7F) || c == '\t' || c == '\r'; });
  if (!printable) {
    WriteAllWithin(client, EncodeControlReply({false, "command line is not text", {}}), kWriteTimeoutMs);
    return;
  }
  handler_(line, [client](std::string_view bytes) { return WriteAllWithin(client, bytes, kWriteTimeoutMs); });
}

}  // namespace tessaly::sim
