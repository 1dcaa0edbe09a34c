#pragma once
// The card's control socket (run/simcard-NAME.ctl) as both ends see it. The
// protocol is line based and bounded:
//   request: one line of at most kMaxControlLine bytes, ending in '\n'
//   reply:   "OK\n" followed by the reply lines, or "ERROR <message>\n";
//            the card closes the connection after the reply.
#include <cstddef>
#include <string>
#include <vector>

namespace tessaly::sim {

inline constexpr std::size_t kMaxControlLine = 256;

struct ControlReply {
  bool ok = false;
  std::string message;             // for a failure
  std::vector<std::string> lines;  // for a success
};

std::string EncodeControlReply(const ControlReply& reply);
// The reply text as received; false when it is neither form.
bool DecodeControlReply(const std::string& text, ControlReply& out);

// Writes all of `data` to a non-blocking or blocking socket, waiting at most
// `timeoutMs` for each chunk to be taken. False when the peer went away.
bool WriteAllWithin(int fd, const std::string& data, int timeoutMs);

// Client side: sends one line and collects the whole reply. False with a
// message when no card listens at `socketPath` or the exchange breaks.
bool SendControlLine(const std::string& socketPath, const std::string& line, std::string& reply, std::string& error);

}  // namespace tessaly::sim
