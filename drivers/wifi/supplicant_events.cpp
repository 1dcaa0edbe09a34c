/*
 * Runs the event connection to the supplicant as a loop of turns. Each Step attaches if that is
 * due, checks liveness, then sleeps in poll until an event, a Wake, a watched descriptor or the
 * next deadline. Events that change the link lead to one bridge refresh; a failed read, a failed
 * or unanswered PING or a shutdown notice goes through Lost, which resets the connection state and
 * tells the bridge. The deadlines attachAt_, pingAt_ and pongBy_ carry the state from turn to
 * turn.
 */
#include "wifi/supplicant_events.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <vector>

#include "wifi/wpa_control.h"

namespace tessaly::wifi {

SupplicantEvents::SupplicantEvents(WifiBridge& bridge, std::string localFolder, SteadyNow now)
    : bridge_(bridge),
      events_(std::move(localFolder)),
      now_(std::move(now)),
      wake_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

// The eventfd counter stays readable until Step reads it, so a Wake that comes before the poll
// still ends it. The result can be ignored: a write refused because the counter is full finds it
// readable already.
void SupplicantEvents::Wake() {
  const std::uint64_t one = 1;
  [[maybe_unused]] const ssize_t written = ::write(wake_.get(), &one, sizeof(one));
}

void SupplicantEvents::Lost(const std::string& reason) {
  events_.Detach();
  pongBy_.reset();
  attachRetry_ = kAttachRetryFirst;
  // Due at once, so the next Step tries to attach without waiting.
  attachAt_ = now_();
  bridge_.SupplicantLost(reason);
}

void SupplicantEvents::TryAttach(const std::string& supplicantSocket) {
  if (events_.Attached() && events_.Target() != supplicantSocket) {
    // The other supplicant serves now (a hand-over): nothing was lost.
    events_.Detach();
    attachRetry_ = kAttachRetryFirst;
    attachAt_ = now_();
  }
  if (events_.Attached() || now_() < attachAt_) return;
  if (events_.Attach(supplicantSocket, kAttachTimeout)) {
    attachRetry_ = kAttachRetryFirst;
    // A hand-over detaches without clearing this, and a PING left open with the old supplicant
    // must not time out against the new one.
    pongBy_.reset();
    pingAt_ = now_() + kLivenessPeriod;
    bridge_.Refresh();  // what changed while nobody listened
    return;
  }
  bridge_.SupplicantLost(events_.LastFailure());
  // The waits after successive failures are 50, 100, 200, 400 and then 500 ms.
  attachAt_ = now_() + attachRetry_;
  attachRetry_ = std::min(attachRetry_ * 2, kAttachRetryMax);
}

void SupplicantEvents::ReadEvents() {
  std::vector<WpaEvent> events;
  unsigned replies = 0;
  if (!events_.Drain(events, replies)) {
    Lost(events_.LastFailure());
    return;
  }
  if (replies > 0) pongBy_.reset();
  bool changed = false;
  for (const WpaEvent& event : events) {
    // Returns without the refresh that earlier events in the burst may have called for, as the
    // bridge is now told of the loss instead.
    if (event.kind == WpaEventKind::Terminating) {
      Lost("wpa_supplicant is shutting down");
      return;
    }
    changed = changed || ChangesTheLink(event.kind);
  }
  // One refresh for a burst of events (a join sends several).
  if (changed) bridge_.Refresh();
}

void SupplicantEvents::KeepAlive(bool pingForLiveness) {
  if (!pingForLiveness || !events_.Attached()) return;
  const auto now = now_();
  if (pongBy_ && now >= *pongBy_) {
    Lost("no answer to PING within " + std::to_string(kWpaReplyTimeout.count()) + " ms");
    return;
  }
  if (now < pingAt_) return;
  pingAt_ = now + kLivenessPeriod;
  if (!events_.Send("PING")) {
    Lost(events_.LastFailure());
    return;
  }
  // Keeps the deadline of the oldest unanswered PING; a later one must not push it back.
  if (!pongBy_) pongBy_ = now + kWpaReplyTimeout;
}

std::chrono::milliseconds SupplicantEvents::UntilNextDue(std::chrono::milliseconds limit, bool pingForLiveness) const {
  const auto now = now_();
  const auto until = [&](std::chrono::steady_clock::time_point at) {
    // Rounded up, since a wait of 0.4 ms cut to 0 would make the loop spin until the deadline.
    // Clamped at 0 because poll takes a negative timeout as no limit.
    return std::max(std::chrono::milliseconds(0), std::chrono::ceil<std::chrono::milliseconds>(at - now));
  };
  std::chrono::milliseconds wait = limit;
  if (!events_.Attached()) wait = std::min(wait, until(attachAt_));
  if (pingForLiveness && events_.Attached()) {
    wait = std::min(wait, until(pongBy_.value_or(pingAt_)));
  }
  return wait;
}

void SupplicantEvents::Step(const std::string& supplicantSocket, std::chrono::milliseconds limit,
                            std::span<const int> alsoWatch, bool pingForLiveness) {
  // Both calls can attach or detach, so they run before the descriptors are collected.
  TryAttach(supplicantSocket);
  KeepAlive(pingForLiveness);
  // ReadEvents relies on this order: the wake descriptor is entry 0 and, while attached, the event
  // socket is entry 1. Descriptors from alsoWatch merely end the wait; the caller deals with them.
  std::vector<pollfd> watched = {{wake_.get(), POLLIN, 0}};
  if (events_.Attached()) watched.push_back({events_.Fd(), POLLIN, 0});
  for (const int fd : alsoWatch) {
    if (fd >= 0) watched.push_back({fd, POLLIN, 0});
  }
  const int ready =
      ::poll(watched.data(), watched.size(), static_cast<int>(UntilNextDue(limit, pingForLiveness).count()));
  if (ready <= 0) return;  // the time ran out, or a signal: the next step looks again
  if (watched[0].revents != 0) {
    std::uint64_t count = 0;
    // One read sets the counter back to zero; left unread, it would end every later poll at once.
    [[maybe_unused]] const ssize_t got = ::read(wake_.get(), &count, sizeof(count));
  }
  if (events_.Attached() && watched[1].revents != 0) ReadEvents();
}

}  // namespace tessaly::wifi
