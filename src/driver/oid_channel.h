#pragma once
// The single channel to the card's driver. Every operation opens the device
// by its path, makes one request and closes it again, so the channel survives
// the card being removed and reinserted. A refused set is kept and retried
// from its own 500 ms timer while tries remain.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <list>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "platform/device_transport.h"
#include "platform/timer_service.h"

namespace tessaly::driver {

struct SetRetryEntry {
  std::uint32_t oid = 0;              // flagged
  std::vector<std::uint8_t> payload;  // private copy; empty for length 0
  std::int32_t length = 0;
  std::uint32_t bytesReturned = 0;
  std::int32_t triesLeft = 0;
  platform::TimerId timerId = 0;
  std::int32_t tries = 0;                     // attempts allowed in all, for reporting a refusal
  std::function<void(bool written)> settled;  // the caller's, when it asked to be told
};

// A set the card refused on every try it was allowed.
struct RefusedSet {
  std::uint32_t oid = 0;  // flagged
  std::int32_t tries = 0;
};

class OidChannel {
 public:
  static constexpr int kRetryPeriodMs = 500;
  // The BSS list is the one answer a card may need long to put together (a
  // bridge reads its supplicant's table entry by entry); its query may take
  // this long, every other request the transport's usual time.
  static constexpr std::chrono::milliseconds kBssListLimit{10000};

  OidChannel(platform::DeviceTransport& transport, platform::TimerService& timers);
  ~OidChannel();
  OidChannel(const OidChannel&) = delete;
  OidChannel& operator=(const OidChannel&) = delete;

  void SetDevicePath(std::string devicePath);
  const std::string& DevicePath() const { return devicePath_; }

  bool IsDevicePresent();
  // On failure `payload` is left as the caller prepared it.
  bool Query(std::uint32_t oid, std::span<std::uint8_t> payload, std::uint32_t& bytesReturned);
  // Several queries on one open, sent together where the transport can: a
  // query succeeded when its outcome is kDone; on failure its payload is left
  // as the caller prepared it.
  void QueryBatch(std::span<platform::BatchRequest> queries);
  // True when the first attempt succeeded; `tries` counts that attempt.
  bool Set(std::uint32_t oid, std::span<const std::uint8_t> payload, std::uint32_t& bytesReturned, int tries);
  // Convenience forms for callers that do not care about bytes returned.
  bool Query(std::uint32_t oid, std::span<std::uint8_t> payload);
  bool Set(std::uint32_t oid, std::span<const std::uint8_t> payload, int tries = 3);
  bool SetU32(std::uint32_t oid, std::uint32_t value, int tries = 3);
  // As Set, telling `settled` once whether the card took the value: at once
  // when the first try decides, else when the retries end (a newer write of
  // the same OID or a card that went away count as not taken). Retries that
  // DiscardRetries drops tell nothing.
  void SetAndReport(std::uint32_t oid, std::span<const std::uint8_t> payload, int tries,
                    std::function<void(bool written)> settled);

  // Stops every retry timer and frees every pending entry (shutdown).
  void DiscardRetries();
  const std::list<SetRetryEntry>& PendingRetries() const { return retries_; }

  // Sets given up because the card refused every try (a single try too),
  // for callers that must tell whether what they sent is in force: take a
  // mark before sending, read what was refused since once the retries are
  // settled. Only the newest kRefusalLogSize are kept.
  static constexpr std::size_t kRefusalLogSize = 64;
  std::uint64_t RefusalMark() const { return refusalCount_; }
  std::vector<RefusedSet> RefusedSince(std::uint64_t mark) const;

  // How a pending retry left the list.
  enum class RetryOutcome { kWritten, kTriesSpent, kDeviceGone, kSuperseded };
  // Told about every pending retry that settles (not about DiscardRetries),
  // after the list has been updated. For callers that must know whether a
  // refused set got through later.
  using RetryObserver = std::function<void(std::uint32_t flaggedOid, RetryOutcome outcome)>;
  void SetRetryObserver(RetryObserver observer) { observer_ = std::move(observer); }

 private:
  void OnRetryTimer(platform::TimerId id);
  void DropSupersededRetries(std::uint32_t flaggedOid, std::span<const std::uint8_t> payload);
  bool SendSet(std::uint32_t oid, std::span<const std::uint8_t> payload, std::uint32_t& bytesReturned, int tries,
               std::function<void(bool written)>& settled);
  // Tells the observer and the entry's own `settled` how a retry ended; the
  // entry has already left the list.
  void Notify(std::uint32_t flaggedOid, RetryOutcome outcome, const std::function<void(bool written)>& settled = {});
  void NoteRefused(std::uint32_t flaggedOid, std::int32_t tries);

  platform::DeviceTransport& transport_;
  platform::TimerService& timers_;
  std::string devicePath_;
  std::list<SetRetryEntry> retries_;
  RetryObserver observer_;
  std::deque<RefusedSet> refusals_;  // the newest, oldest first
  std::uint64_t refusalCount_ = 0;   // refusals ever noted
};

// Whether a newer set of `newOid` with `newPayload` makes a pending retry of
// `pendingOid` with `pendingPayload` obsolete (both OIDs flagged): the same
// OID, and for the key OIDs the same key slot.
bool SupersedesPendingSet(std::uint32_t newOid, std::span<const std::uint8_t> newPayload, std::uint32_t pendingOid,
                          std::span<const std::uint8_t> pendingPayload);

}  // namespace tessaly::driver
