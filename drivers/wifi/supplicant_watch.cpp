#include "wifi/supplicant_watch.h"

namespace tessaly::wifi {

std::optional<std::string> SupplicantWatch::Note(bool reachable, const std::string& reason,
                                                 std::chrono::steady_clock::time_point now) {
  if (reachable) {
    if (!toldReason_) return std::nullopt;
    toldReason_.reset();
    return "wpa_supplicant at " + controlPath_ + " answers; the card is ready";
  }
  const std::string why = reason.empty() ? "it gave no answer" : reason;
  const bool changed = !toldReason_ || *toldReason_ != why;
  if (!changed && now - toldAt_ < kSupplicantReminderPeriod) return std::nullopt;
  const std::string head = changed ? "cannot reach wpa_supplicant at " : "still cannot reach wpa_supplicant at ";
  toldReason_ = why;
  toldAt_ = now;
  return head + controlPath_ + ": " + why + "; the card reads as not ready, trying again every " +
         std::to_string(retryPeriod_.count()) + " ms";
}

}  // namespace tessaly::wifi
