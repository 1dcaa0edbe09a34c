#include "wifi/bss_walk.h"

#include <optional>
#include <string>

namespace tessaly::wifi {
namespace {

// The "id=" of a BSS reply; nullopt for anything that is not an entry.
std::optional<long> EntryId(const std::optional<std::string>& reply) {
  if (!reply) return std::nullopt;
  const auto values = ParseKeyValues(*reply);
  const auto id = values.find("id");
  if (id == values.end() || id->second.empty() || id->second.size() > 9 ||
      id->second.find_first_not_of("0123456789") != std::string::npos) {
    return std::nullopt;
  }
  return std::stol(id->second);
}

class BssWalk {
 public:
  BssWalk(WpaControl& wpa, const SteadyNow& now) : wpa_(wpa), now_(now), deadline_(now() + kBssWalkBudget) {}

  std::vector<ScannedBss> Run() {
    std::string command = "BSS FIRST";
    while (scanned_.size() < kMaxScanEntries && CanAsk()) {
      const std::optional<std::string> reply = Ask(command);
      const std::optional<long> id = EntryId(reply);
      // Ids grow along the table; anything else would walk in circles.
      if (id && (!passed_ || *id > *passed_)) {
        if (auto bss = ParseBssReply(*reply)) scanned_.push_back(std::move(*bss));
        passed_ = *id;
        misses_ = 0;
        command = "BSS NEXT-" + std::to_string(*id);
        continue;
      }
      if (!SkipUnreadable(command)) break;
    }
    return std::move(scanned_);
  }

 private:
  bool CanAsk() const { return requests_ < kMaxBssRequests && now_() < deadline_; }

  std::optional<std::string> Ask(const std::string& command) {
    ++requests_;
    return wpa_.Request(command);
  }

  // After a reply that was no entry: false when the table is done, else the
  // command that goes on past the next id.
  bool SkipUnreadable(std::string& command) {
    if (!lastAsked_) {
      if (!CanAsk()) return false;
      lastAsked_ = true;
      lastId_ = EntryId(Ask("BSS LAST"));
    }
    const long next = passed_ ? *passed_ + 1 : 0;
    if (lastId_ ? next > *lastId_ : ++misses_ > kMaxBssIdGap) return false;
    passed_ = next;
    command = "BSS NEXT-" + std::to_string(next);
    return true;
  }

  WpaControl& wpa_;
  const SteadyNow& now_;
  const std::chrono::steady_clock::time_point deadline_;
  std::vector<ScannedBss> scanned_;
  std::optional<long> passed_;  // the id of the last entry passed, read or not
  std::optional<long> lastId_;
  bool lastAsked_ = false;
  long misses_ = 0;
  std::size_t requests_ = 0;
};

}  // namespace

std::vector<ScannedBss> WalkBssTable(WpaControl& wpa, const SteadyNow& now) {
  return BssWalk(wpa, now).Run();
}

}  // namespace tessaly::wifi
