#pragma once
// Driving the running card from outside: `tessaly-simcard ctl ...` sends one
// command line over the card's control socket and reads one reply (the
// protocol is in cardline/control_wire.h). This is the card's end: its
// commands (the server is cardside/control_server.h).
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "card/scenario.h"
#include "cardline/control_wire.h"
#include "cardside/control_server.h"

namespace tessaly::sim {

class SimCard;

struct ControlCommand {
  enum class Kind { Trace, ClearTrace, Remove, Insert, Refuse, Signal, HardwareRadio };
  Kind kind = Kind::Trace;
  std::uint32_t oid = 0;
  std::uint32_t count = 0;
  MacAddress bssid{};
  int dbm = 0;
  bool on = false;
};

// Parses the words of a command ("refuse", "0x0D010108", "2"); nullopt with
// a message for anything malformed. Used by both ends.
std::optional<ControlCommand> ParseControlCommand(const std::vector<std::string>& words, std::string& error);
std::vector<std::string> SplitWords(const std::string& line);

// What `remove` and `insert` act on: the device socket and the device entry.
class DevicePresence {
 public:
  virtual ~DevicePresence() = default;
  virtual bool Remove() = 0;
  virtual bool Insert() = 0;
};

// Runs one command line against the card. Must be called without holding
// the card's lock: remove and insert stop and start the device server.
cardline::ControlReply ExecuteControlLine(const std::string& line, SimCard& card, DevicePresence& presence);

// Runs one command line and writes its encoded reply. The trace is written
// from a snapshot as it is formatted, never built whole and never under the
// card's lock, so the card keeps answering its driver while a slow client
// reads.
void ServeControlLine(const std::string& line, SimCard& card, DevicePresence& presence,
                      const cardside::ReplyWriter& write);

}  // namespace tessaly::sim
