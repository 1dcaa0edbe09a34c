/*
 * Turns text lines from the control socket into calls on the running card. A line is split into
 * words, parsed into a ControlCommand and run against the card or, for remove and insert, against
 * its DevicePresence; the outcome goes back as one reply. Lines starting with "auth" leave this
 * path early and are answered by the port code. Trace is streamed by ServeControlLine, while
 * ExecuteControlLine can also collect it into the reply's lines.
 */
#include "card/control.h"

#include <algorithm>

#include "card/port_authorization.h"
#include "card/sim_card.h"
#include "platform/hex_text.h"

namespace tessaly::sim {

using cardline::ControlReply;
using cardline::EncodeControlReply;

namespace {

// Reads an optionally signed number and checks it against both bounds, inclusive. At most nine
// digits are taken, leading zeros counted, so 999999999 is the largest value and even a 32-bit
// long cannot overflow. "-60" with bounds -120 and 0 skips the sign, builds 60 and negates it; a
// lone "-" has no digits left and fails.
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

}  // namespace

// A run of blanks ends one word and adds no empty ones, so an empty or blank line gives an empty
// list. There is no quoting: a word cannot contain a space.
std::vector<std::string> SplitWords(const std::string& line) {
  std::vector<std::string> words;
  std::string word;
  for (char c : line) {
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
      if (!word.empty()) words.push_back(std::move(word));
      // A moved-from string has an unspecified value, so it is cleared before the next word is
      // collected.
      word.clear();
    } else {
      word.push_back(c);
    }
  }
  if (!word.empty()) words.push_back(std::move(word));
  return words;
}

// The first word chooses the command, and only the fields that command uses are filled; the others
// keep their defaults. Whenever nullopt is returned, error has been set.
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
    const auto oid = platform::ParseHexWord(words[1]);
    const auto count = ParseDecimal(words[2], 0, 1000000);
    // The comma operator first stores the message and then yields nullopt as the value returned.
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
    // A word other than "on" or "off" gets the same usage message as a wrong number of words.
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
  // Success is assumed from here on; a case that fails replaces the whole reply, which also resets
  // ok.
  reply.ok = true;
  switch (command->kind) {
    case Kind::Trace:
      WriteTraceText(card.TraceSnapshot(), [&](std::string_view text) {
        // Splits the text at line ends without keeping them. "a\nb\n" gives "a" from 0 to 1 and
        // "b" from 2 to 3, then at is 4, the size, and the loop ends without an extra empty line.
        // Text with no final newline ends at its size, because min() replaces npos.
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

void ServeControlLine(const std::string& line, SimCard& card, DevicePresence& presence,
                      const cardside::ReplyWriter& write) {
  std::string error;
  // This parse only finds out whether the line is a trace command. Its error is not used: a
  // malformed line, or an "auth" line this parser does not know, goes on to ExecuteControlLine,
  // which produces the answer.
  const std::optional<ControlCommand> command = ParseControlCommand(SplitWords(line), error);
  if (command && command->kind == ControlCommand::Kind::Trace) {
    const SetTrace snapshot = card.TraceSnapshot();
    // The status line has to precede the trace lines; if it cannot be written, the trace is not
    // formatted at all.
    if (write("OK\n")) WriteTraceText(snapshot, write);
    return;
  }
  write(EncodeControlReply(ExecuteControlLine(line, card, presence)));
}

}  // namespace tessaly::sim
