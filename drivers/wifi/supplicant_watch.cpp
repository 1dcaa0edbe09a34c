/*
 * Decides after each look at the supplicant whether a line is due; toldReason_ carries the state
 * between calls and is empty while no failure is outstanding.
 */
#include "wifi/supplicant_watch.h"

namespace tessaly::wifi {

std::optional<std::string> SupplicantWatch::Note(bool reachable, const std::string& reason, const std::string& socket,
                                                 std::chrono::steady_clock::time_point now) {
  if (reachable) {
    if (!toldReason_) return std::nullopt;
    toldReason_.reset();
    return "wpa_supplicant at " + socket + " answers; the card is ready";
  }
  const std::string why = reason.empty() ? "it gave no answer" : reason;
  const std::string told = socket + ": " + why;
  const bool changed = !toldReason_ || *toldReason_ != told;
  // The same failure at 0 s and 59 s gives one line; at 60 s it gives the "still" line, which
  // restarts the period.
  if (!changed && now - toldAt_ < kSupplicantReminderPeriod) return std::nullopt;
  const std::string head = changed ? "cannot reach wpa_supplicant at " : "still cannot reach wpa_supplicant at ";
  toldReason_ = told;
  toldAt_ = now;
  return head + told + "; the card reads as not ready, trying again every " + std::to_string(retryPeriod_.count()) +
         " ms";
}

}  // namespace tessaly::wifi
