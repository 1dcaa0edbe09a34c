#pragma once
// A card's end of its control socket (the protocol is in
// cardline/control_wire.h): one line per connection, served on a thread of
// its own, one client at a time. A client that sends no whole line within a
// few seconds is dropped; an overlong line or one that is not text gets an
// error reply.
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/socket_listener.h"

namespace tessaly::cardside {

// Where a reply goes, in pieces; false once the client is gone.
using ReplyWriter = std::function<bool(std::string_view bytes)>;

// Reads one line of at most cardline::kMaxControlLine bytes ending in '\n'
// within `timeoutMs`; nullopt otherwise. Stops early when `stopFd` becomes
// readable.
std::optional<std::string> ReadControlLine(int client, int stopFd, int timeoutMs);

class ControlServer {
 public:
  // Writes the whole encoded reply to the line.
  using Handler = std::function<void(const std::string& line, const ReplyWriter& write)>;
  // Whether a client may talk to the card at all; none: every client may.
  using Admission = std::function<bool(int client)>;

  ControlServer() = default;
  ~ControlServer();
  ControlServer(const ControlServer&) = delete;
  ControlServer& operator=(const ControlServer&) = delete;

  // False with a message when the socket cannot be served.
  bool Start(const std::string& socketPath, Handler handler, std::string& error, Admission admit = {});
  void Stop();  // closes the socket and removes its file

 private:
  void ServeOne(int client, int stopFd);

  Handler handler_;
  Admission admit_;
  platform::UnixSocketListener listener_;
};

}  // namespace tessaly::cardside
