#pragma once
// wpa_supplicant's unsolicited event messages ("<3>CTRL-EVENT-CONNECTED
// ..."), as the bridge's second control connection receives them once it
// has ATTACHed. Datagrams are parsed into typed events here, at the
// boundary; nothing past it looks at the text again.
#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/unique_fd.h"

namespace tessaly::wifi {

enum class WpaEventKind {
  Connected,     // CTRL-EVENT-CONNECTED
  Disconnected,  // CTRL-EVENT-DISCONNECTED
  ScanResults,   // CTRL-EVENT-SCAN-RESULTS
  EapSuccess,    // CTRL-EVENT-EAP-SUCCESS
  EapFailure,    // CTRL-EVENT-EAP-FAILURE
  EapProgress,   // any other CTRL-EVENT-EAP-*
  TempDisabled,  // CTRL-EVENT-SSID-TEMP-DISABLED: a key or credentials refused
  KeyEvent,      // "WPA: ..." (key negotiation, handshake failures)
  SignalChange,  // CTRL-EVENT-SIGNAL-CHANGE
  StateChange,   // CTRL-EVENT-STATE-CHANGE
  Terminating,   // CTRL-EVENT-TERMINATING: the supplicant is going away
  Other,
};

struct WpaEvent {
  WpaEventKind kind = WpaEventKind::Other;
  std::string text;  // the message after its "<level>" (and "IFNAME=... ") prefix
};

// One datagram of the event connection: an event when it starts with
// "<level>", nullopt when it is a reply to a command.
std::optional<WpaEvent> ParseWpaEvent(std::string_view datagram);

// Whether the bridge's view of the link may differ after this event.
bool ChangesTheLink(WpaEventKind kind);

// The event connection: a control connection of its own that ATTACHes, so
// the request connection keeps its one-request-one-reply contract.
class WpaEventSocket {
 public:
  explicit WpaEventSocket(std::string localFolder) : localFolder_(std::move(localFolder)) {}
  ~WpaEventSocket();
  WpaEventSocket(const WpaEventSocket&) = delete;
  WpaEventSocket& operator=(const WpaEventSocket&) = delete;

  // Connects to `supplicantSocket` and ATTACHes, waiting at most `timeout`
  // for its "OK". False with LastFailure() saying why.
  bool Attach(const std::string& supplicantSocket, std::chrono::milliseconds timeout);
  void Detach();
  bool Attached() const { return fd_.valid(); }
  const std::string& Target() const { return target_; }
  // For poll(): readable when a datagram waits (-1 while detached).
  int Fd() const { return fd_.get(); }
  // The events waiting now, without blocking. `replies` counts the
  // datagrams that were replies (to a PING on this connection). False when
  // the connection failed (the supplicant went away); it is detached then.
  bool Drain(std::vector<WpaEvent>& events, unsigned& replies);
  // Sends a command whose reply Drain will count; false when the supplicant
  // is gone (the connection is detached then).
  bool Send(std::string_view command);
  const std::string& LastFailure() const { return lastFailure_; }

 private:
  bool Fail(std::string why);

  std::string localFolder_;
  std::string localPath_;
  std::string target_;
  platform::UniqueFd fd_;
  std::string lastFailure_;
};

}  // namespace tessaly::wifi
