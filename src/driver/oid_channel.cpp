/*
 * Carries queries and sets to the card's driver, opening the device anew for each operation. The
 * set forms meet in SendSet: it first drops pending retries that the new value makes obsolete,
 * then tries once, and on a refusal with tries left parks a private copy in retries_ under its own
 * timer. OnRetryTimer carries on from there until the card accepts, the tries run out or the
 * device cannot be opened. An entry that settles leaves the list before Notify runs the callbacks.
 * Sets refused on their last try also go into a bounded log, which RefusedSince reads back from a
 * mark.
 */
#include "driver/oid_channel.h"

#include <algorithm>
#include <chrono>
#include <optional>
#include <utility>

#include "driver/oid_catalog.h"
#include "platform/byte_order.h"

namespace tessaly::driver {
namespace {

constexpr std::uint32_t kAddKeySet = SetFormOf(OID_802_11_ADD_KEY);
constexpr std::uint32_t kRemoveKeySet = SetFormOf(OID_802_11_REMOVE_KEY);
// KeyIndex sits at byte 4 of both key records; the low two bits are the slot
// (bit 31 of an added key only marks it as the transmit key).
constexpr std::size_t kKeyIndexOffset = 4;
constexpr std::uint32_t kKeySlotMask = 0x3;

bool IsKeyOid(std::uint32_t flaggedOid) {
  return flaggedOid == kAddKeySet || flaggedOid == kRemoveKeySet;
}

std::optional<std::uint32_t> KeySlot(std::span<const std::uint8_t> record) {
  // The index takes bytes 4 to 7, so a record shorter than 8 bytes yields no slot instead of
  // passing for slot 0.
  if (!FieldFits(record, kKeyIndexOffset, 4)) return std::nullopt;
  return ReadU32Le(record, kKeyIndexOffset) & kKeySlotMask;
}

// Pending copies may hold key material or passwords; clear them before the
// memory goes back.
void Wipe(SetRetryEntry& entry) {
  std::fill(entry.payload.begin(), entry.payload.end(), std::uint8_t{0});
  entry.payload.clear();
}

}  // namespace

bool SupersedesPendingSet(std::uint32_t newOid, std::span<const std::uint8_t> newPayload, std::uint32_t pendingOid,
                          std::span<const std::uint8_t> pendingPayload) {
  // Add and remove count as one kind here, told apart by slot alone. A pending add with KeyIndex
  // 0x80000001 is in slot 1, so a new remove with KeyIndex 1 supersedes it, while one with
  // KeyIndex 2 leaves it pending. For other OIDs the payloads are not looked at.
  if (IsKeyOid(newOid) && IsKeyOid(pendingOid)) {
    // Adding and removing a key both write one slot, so whichever came last
    // must stay in force. A record too short to name its slot decides nothing.
    const auto newSlot = KeySlot(newPayload);
    const auto pendingSlot = KeySlot(pendingPayload);
    return newSlot && pendingSlot && *newSlot == *pendingSlot;
  }
  return newOid == pendingOid;
}

OidChannel::OidChannel(platform::DeviceTransport& transport, platform::TimerService& timers)
    : transport_(transport), timers_(timers) {}

OidChannel::~OidChannel() {
  DiscardRetries();
}

void OidChannel::SetDevicePath(std::string devicePath) {
  devicePath_ = std::move(devicePath);
}

bool OidChannel::IsDevicePresent() {
  return transport_.IsPresent(devicePath_);
}

bool OidChannel::Query(std::uint32_t oid, std::span<std::uint8_t> payload, std::uint32_t& bytesReturned) {
  auto device = transport_.Open(devicePath_);
  if (!device) return false;
  if (oid == OID_802_11_BSSID_LIST) device->SetRequestLimit(kBssListLimit);
  bytesReturned = 0;
  return device->Request(oid, payload, bytesReturned);
}

void OidChannel::QueryBatch(std::span<platform::BatchRequest> queries) {
  // Preset before anything can return early, so a device that cannot be opened leaves kNoAnswer
  // and 0 bytes, not values from an earlier use of the same requests.
  for (platform::BatchRequest& query : queries) {
    query.bytesReturned = 0;
    query.outcome = platform::BatchOutcome::kNoAnswer;
  }
  if (queries.empty()) return;
  auto device = transport_.Open(devicePath_);
  if (!device) return;
  const bool asksForList = std::any_of(queries.begin(), queries.end(), [](const platform::BatchRequest& query) {
    return query.oid == OID_802_11_BSSID_LIST;
  });
  if (asksForList) device->SetRequestLimit(kBssListLimit);
  // A connection may carry one request only: then each query opens its own.
  if (!device->NoFailureSeen()) {
    // The first query uses the connection already open; the reset then leaves `device` empty,
    // which sends the remaining ones through Query, where each gets its own connection and, for
    // the BSS list, its own longer limit.
    for (platform::BatchRequest& query : queries) {
      const bool done = device ? device->Request(query.oid, query.payload, query.bytesReturned)
                               : Query(query.oid, query.payload, query.bytesReturned);
      query.outcome = done ? platform::BatchOutcome::kDone : platform::BatchOutcome::kRefused;
      device.reset();
    }
    return;
  }
  device->RequestBatch(queries);
}

bool OidChannel::Query(std::uint32_t oid, std::span<std::uint8_t> payload) {
  std::uint32_t bytesReturned = 0;
  return Query(oid, payload, bytesReturned);
}

bool OidChannel::Set(std::uint32_t oid, std::span<const std::uint8_t> payload, std::uint32_t& bytesReturned,
                     int tries) {
  std::function<void(bool)> none;
  return SendSet(oid, payload, bytesReturned, tries, none);
}

void OidChannel::SetAndReport(std::uint32_t oid, std::span<const std::uint8_t> payload, int tries,
                              std::function<void(bool written)> settled) {
  std::uint32_t bytesReturned = 0;
  SendSet(oid, payload, bytesReturned, tries, settled);
}

bool OidChannel::SendSet(std::uint32_t oid, std::span<const std::uint8_t> payload, std::uint32_t& bytesReturned,
                         int tries, std::function<void(bool written)>& settled) {
  const std::uint32_t flagged = SetFormOf(oid);
  // A pending retry of an older value must never land after this newer
  // write, whatever becomes of it.
  DropSupersededRetries(flagged, payload);

  auto device = transport_.Open(devicePath_);
  // A failed open is neither retried nor logged as a refusal, and bytesReturned keeps the caller's
  // value. The retries superseded above are gone even so.
  if (!device) {
    if (settled) settled(false);
    return false;
  }
  bytesReturned = 0;
  --tries;
  // The transport takes a writable buffer; the caller's value stays as given.
  std::vector<std::uint8_t> buffer(payload.begin(), payload.end());
  const bool ok = device->Request(flagged, buffer, bytesReturned);
  std::fill(buffer.begin(), buffer.end(), std::uint8_t{0});
  // Closed before `settled` runs, so a callback that sends again does not meet this connection
  // still open.
  device.reset();
  if (ok || tries <= 0) {
    if (!ok) NoteRefused(flagged, 1);  // one attempt, no retry allowed
    if (settled) settled(ok);
    return ok;
  }

  // With tries = 3, the attempt above leaves triesLeft at 2 while the entry records 3 in all; if
  // the card keeps refusing, the timer tries at about 500 ms and 1000 ms, then gives up.
  SetRetryEntry entry;
  entry.oid = flagged;
  entry.payload.assign(payload.begin(), payload.end());
  entry.length = static_cast<std::int32_t>(payload.size());
  entry.bytesReturned = bytesReturned;
  entry.triesLeft = tries;
  entry.tries = tries + 1;
  entry.settled = std::move(settled);
  // The callback captures `this`, so the timer must be stopped before the channel dies. Nothing
  // restarts it after a failed try: it has to keep firing by itself.
  entry.timerId =
      timers_.Start(std::chrono::milliseconds(kRetryPeriodMs), [this](platform::TimerId id) { OnRetryTimer(id); });
  retries_.push_back(std::move(entry));
  return false;
}

bool OidChannel::Set(std::uint32_t oid, std::span<const std::uint8_t> payload, int tries) {
  std::uint32_t bytesReturned = 0;
  return Set(oid, payload, bytesReturned, tries);
}

bool OidChannel::SetU32(std::uint32_t oid, std::uint32_t value, int tries) {
  std::uint8_t bytes[4];
  WriteU32Le(bytes, 0, value);
  return Set(oid, bytes, tries);
}

void OidChannel::DiscardRetries() {
  // Stopping comes first, as a tick needs the channel alive; the destructor relies on this. The
  // callbacks are destroyed without being called.
  for (SetRetryEntry& entry : retries_) {
    timers_.Stop(entry.timerId);
    Wipe(entry);
  }
  retries_.clear();
}

void OidChannel::DropSupersededRetries(std::uint32_t flaggedOid, std::span<const std::uint8_t> payload) {
  // Callbacks are collected and run only after the loop: one that sends another set would change
  // retries_ while it is being walked.
  std::vector<std::pair<std::uint32_t, std::function<void(bool)>>> dropped;
  for (auto it = retries_.begin(); it != retries_.end();) {
    if (SupersedesPendingSet(flaggedOid, payload, it->oid, it->payload)) {
      timers_.Stop(it->timerId);
      Wipe(*it);
      dropped.emplace_back(it->oid, std::move(it->settled));
      it = retries_.erase(it);
    } else {
      ++it;
    }
  }
  for (const auto& [oid, settled] : dropped) Notify(oid, RetryOutcome::kSuperseded, settled);
}

void OidChannel::OnRetryTimer(platform::TimerId id) {
  // A tick whose entry has already left the list has nothing to send and only stops its own timer.
  if (retries_.empty()) {
    timers_.Stop(id);
    return;
  }
  auto entry = std::find_if(retries_.begin(), retries_.end(), [id](const SetRetryEntry& e) { return e.timerId == id; });
  if (entry == retries_.end()) {
    timers_.Stop(id);
    return;
  }
  // Copied because the entry is erased before the OID is reported.
  const std::uint32_t oid = entry->oid;
  if (entry->triesLeft <= 0) {
    const std::int32_t tries = entry->tries;
    const std::function<void(bool)> settled = std::move(entry->settled);
    timers_.Stop(id);
    Wipe(*entry);
    retries_.erase(entry);
    NoteRefused(oid, tries);
    Notify(oid, RetryOutcome::kTriesSpent, settled);
    return;
  }

  auto device = transport_.Open(devicePath_);
  if (!device) {
    // The card is gone: every pending write is dropped, not just this one.
    std::vector<std::pair<std::uint32_t, std::function<void(bool)>>> dropped;
    // This includes the entry whose timer fired, so `entry` is invalid once the list is cleared.
    for (SetRetryEntry& pending : retries_) {
      timers_.Stop(pending.timerId);
      Wipe(pending);
      dropped.emplace_back(pending.oid, std::move(pending.settled));
    }
    retries_.clear();
    for (const auto& [droppedOid, settled] : dropped) Notify(droppedOid, RetryOutcome::kDeviceGone, settled);
    return;
  }

  entry->bytesReturned = 0;
  const bool ok = device->Request(entry->oid, entry->payload, entry->bytesReturned);
  device.reset();
  // The count drops only on a refusal. While tries remain the entry stays untouched in the list
  // for the next tick.
  if (ok || --entry->triesLeft <= 0) {
    const std::int32_t tries = entry->tries;
    // Moved out first, since erasing the entry would destroy the callback before it could be told.
    const std::function<void(bool)> settled = std::move(entry->settled);
    timers_.Stop(id);
    Wipe(*entry);
    retries_.erase(entry);
    if (!ok) NoteRefused(oid, tries);
    Notify(oid, ok ? RetryOutcome::kWritten : RetryOutcome::kTriesSpent, settled);
  }
}

void OidChannel::NoteRefused(std::uint32_t flaggedOid, std::int32_t tries) {
  // The log drops its oldest record beyond 64, but refusalCount_ keeps counting, so marks taken
  // earlier stay valid.
  refusals_.push_back({flaggedOid, tries});
  if (refusals_.size() > kRefusalLogSize) refusals_.pop_front();
  ++refusalCount_;
}

std::vector<RefusedSet> OidChannel::RefusedSince(std::uint64_t mark) const {
  // A mark of 10 with a count of 13 asks for the last 3 records. The comparison keeps the unsigned
  // subtraction from wrapping, and the minimum below covers records already pushed out.
  const std::uint64_t wanted = refusalCount_ > mark ? refusalCount_ - mark : 0;
  const std::size_t kept = static_cast<std::size_t>(std::min<std::uint64_t>(wanted, refusals_.size()));
  return {refusals_.end() - static_cast<std::ptrdiff_t>(kept), refusals_.end()};
}

void OidChannel::Notify(std::uint32_t flaggedOid, RetryOutcome outcome, const std::function<void(bool)>& settled) {
  // The observer hears first, then the caller's own callback, which gets true for kWritten alone;
  // either may be unset.
  if (observer_) observer_(flaggedOid, outcome);
  if (settled) settled(outcome == RetryOutcome::kWritten);
}

}  // namespace tessaly::driver
