#pragma once
// The card's control socket (run/simcard-NAME.ctl, run/wifid-IFACE.ctl) as both ends see it. The
// protocol is line based and bounded:
//   request: one line of at most kMaxControlLine bytes, ending in '\n'
//   reply:   "OK\n" followed by the reply lines, or "ERROR <message>\n";
//            the card closes the connection after the reply.
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tessaly::cardline {

// Room for the longest 802.1X credentials the utility hands over: its three
// texts (identity, tunnel identity, server name) hold 127 bytes each and may
// triple in percent-encoding, beside two digests, the NT hash and two
// thumbprints: 1406 bytes in all.
inline constexpr std::size_t kMaxControlLine = 1536;

struct ControlReply {
  bool ok = false;
  std::string message;             // for a failure
  std::vector<std::string> lines;  // for a success
};

std::string EncodeControlReply(const ControlReply& reply);
// The reply text as received; false when it is neither form.
bool DecodeControlReply(const std::string& text, ControlReply& out);

// Reads a reply as it arrives: the status line first, then each reply line
// as soon as it is whole, so that a long reply is never held at once.
class ControlReplyReader {
 public:
  enum class Status { Pending, Ok, Failed, Malformed };
  using LineSink = std::function<void(std::string_view line)>;

  // The next bytes of the reply; each whole reply line goes to `line`.
  void Feed(std::string_view bytes, const LineSink& line);
  // After the last byte: true when the reply was whole and well formed.
  bool Finish() const;
  Status status() const { return status_; }
  const std::string& message() const { return message_; }  // of a failure

 private:
  Status status_ = Status::Pending;
  std::string partial_;
  std::string message_;
};

// Writes all of `data` to a non-blocking or blocking socket, waiting at most
// `timeoutMs` for each chunk to be taken. False when the peer went away.
bool WriteAllWithin(int fd, std::string_view data, int timeoutMs);

// Client side: sends one line and hands the reply's bytes to `receive` as
// they arrive, until the card closes. False with a message when no card
// listens at `socketPath`, nothing came back, the exchange broke, or
// `receive` returned false.
bool StreamControlLine(const std::string& socketPath, const std::string& line,
                       const std::function<bool(std::string_view bytes)>& receive, std::string& error);

// Client side: sends one line and collects the whole reply (at most 64 MiB).
bool SendControlLine(const std::string& socketPath, const std::string& line, std::string& reply, std::string& error);

}  // namespace tessaly::cardline
