#pragma once
// What the bridge says on stderr about reaching its supplicant. Without it
// the card only reads as "not ready"; with it the user learns what was tried
// and why it failed, without a line on every retry: when the supplicant
// cannot be reached for the first time, for another reason or at another
// socket, as a reminder at most once a minute while that lasts, and when it
// answers again. The socket named is the one tried: the bridge's own
// supplicant's, or NetworkManager's while that one manages the interface.
#include <chrono>
#include <optional>
#include <string>
#include <utility>

namespace tessaly::wifi {

inline constexpr std::chrono::seconds kSupplicantReminderPeriod{60};

class SupplicantWatch {
 public:
  // `retryPeriod`: how often the bridge tries again at most.
  explicit SupplicantWatch(std::chrono::milliseconds retryPeriod) : retryPeriod_(retryPeriod) {}

  // One look's outcome at the supplicant's socket `socket`: `reason` says
  // why it could not be reached (unused when it was). The line to print, if
  // any.
  std::optional<std::string> Note(bool reachable, const std::string& reason, const std::string& socket,
                                  std::chrono::steady_clock::time_point now);

 private:
  std::chrono::milliseconds retryPeriod_;
  std::optional<std::string> toldReason_;  // while unreachable: what was last said, with the socket
  std::chrono::steady_clock::time_point toldAt_{};
};

}  // namespace tessaly::wifi
