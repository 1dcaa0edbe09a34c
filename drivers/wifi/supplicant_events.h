#pragma once
// Keeps the bridge's view in step with its supplicant without asking it
// anything: an event connection ATTACHed to whichever supplicant serves the
// interface now, a refresh of the bridge when an event says the link
// changed, and the supplicant's going away noticed (its exit, a failing
// socket, CTRL-EVENT-TERMINATING) and followed by a re-attach and the
// bridge's re-join. The bridge's thread runs Step in a loop.
#include <chrono>
#include <optional>
#include <span>
#include <string>

#include "platform/unique_fd.h"
#include "wifi/wifi_bridge.h"
#include "wifi/wpa_events.h"

namespace tessaly::wifi {

// How long an ATTACH may take to be answered.
inline constexpr std::chrono::milliseconds kAttachTimeout{2000};
// Attaching again after the supplicant went away: soon at first (a
// restarted supplicant makes its socket within moments), then every 500 ms
// while nobody listens.
inline constexpr std::chrono::milliseconds kAttachRetryFirst{50};
inline constexpr std::chrono::milliseconds kAttachRetryMax{500};
// With no process exit to watch (a supplicant the bridge did not start, or
// NetworkManager's), one PING on the event connection this often is the
// only way to learn that a supplicant killed outright has gone: its socket
// file stays and nothing is sent to a monitor of a dead process.
inline constexpr std::chrono::seconds kLivenessPeriod{30};

class SupplicantEvents {
 public:
  // `localFolder`: where our end of the event connection is bound.
  SupplicantEvents(WifiBridge& bridge, std::string localFolder, SteadyNow now = std::chrono::steady_clock::now);

  // One turn: (re)attaches to `supplicantSocket` when due, then waits at
  // most `limit` for an event, a Wake, one of `alsoWatch` turning readable
  // (a child's exit) or a retry falling due, and acts on what came.
  // `pingForLiveness`: whether the supplicant's exit is not watched
  // otherwise (see kLivenessPeriod).
  void Step(const std::string& supplicantSocket, std::chrono::milliseconds limit, std::span<const int> alsoWatch,
            bool pingForLiveness);
  // The supplicant went away or was replaced: detach, and the bridge reads
  // as not ready until the next attach.
  void Lost(const std::string& reason);
  // Ends the current Step early (from any thread).
  void Wake();
  bool Attached() const { return events_.Attached(); }
  // A liveness PING is out and its answer not yet in.
  bool PingUnanswered() const { return pongBy_.has_value(); }

 private:
  void TryAttach(const std::string& supplicantSocket);
  void ReadEvents();
  void KeepAlive(bool pingForLiveness);
  std::chrono::milliseconds UntilNextDue(std::chrono::milliseconds limit, bool pingForLiveness) const;

  WifiBridge& bridge_;
  WpaEventSocket events_;
  SteadyNow now_;
  platform::UniqueFd wake_;  // an eventfd
  std::chrono::steady_clock::time_point attachAt_{};
  std::chrono::milliseconds attachRetry_ = kAttachRetryFirst;
  std::chrono::steady_clock::time_point pingAt_{};
  std::optional<std::chrono::steady_clock::time_point> pongBy_;
};

}  // namespace tessaly::wifi
