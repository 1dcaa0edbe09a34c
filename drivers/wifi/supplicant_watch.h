#pragma once
// What the bridge says on stderr about reaching its supplicant. Without it
// the card only reads as "not ready"; with it the user learns what was tried
// and why it failed, without a line on every 500 ms poll: when the
// supplicant cannot be reached for the first time or for another reason, as
// a reminder at most once a minute while that lasts, and when it answers
// again.
#include <chrono>
#include <optional>
#include <string>
#include <utility>

namespace tessaly::wifi {

inline constexpr std::chrono::seconds kSupplicantReminderPeriod{60};

class SupplicantWatch {
 public:
  // `retryPeriod`: how often the bridge polls, and so tries again.
  SupplicantWatch(std::string controlPath, std::chrono::milliseconds retryPeriod)
      : controlPath_(std::move(controlPath)), retryPeriod_(retryPeriod) {}

  // One poll's outcome: `reason` says why the supplicant could not be
  // reached (unused when it was). The line to print, if any.
  std::optional<std::string> Note(bool reachable, const std::string& reason, std::chrono::steady_clock::time_point now);

 private:
  std::string controlPath_;
  std::chrono::milliseconds retryPeriod_;
  std::optional<std::string> toldReason_;  // while unreachable: what was last said
  std::chrono::steady_clock::time_point toldAt_{};
};

}  // namespace tessaly::wifi
