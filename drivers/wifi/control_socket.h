#pragma once
// The bridge's control socket (run/wifid-IFACE.ctl): the supplicant library
// finds it next to the device socket, as it finds a simulated card's, and
// sends "auth status [credentials]" lines in the same protocol
// (cardline/control_wire.h). One line per connection; a client that sends no
// whole line in time, or an overlong one, is dropped.
#include <functional>
#include <optional>
#include <string>

#include "cardline/control_wire.h"
#include "platform/socket_listener.h"

namespace tessaly::wifi {

// Reads one line of at most kMaxControlLine bytes ending in '\n' within
// `timeoutMs`; nullopt otherwise. Stops early when `stopFd` becomes readable.
std::optional<std::string> ReadControlLine(int client, int stopFd, int timeoutMs);

class ControlSocket {
 public:
  using Handler = std::function<cardline::ControlReply(const std::string& line)>;
  using Admission = std::function<bool(int client)>;

  bool Start(const std::string& path, Handler handler, Admission admit);
  void Stop() { listener_.Stop(); }

 private:
  Handler handler_;
  Admission admit_;
  platform::UnixSocketListener listener_;
};

}  // namespace tessaly::wifi
