/*
 * Keeps a second control connection on which wpa_supplicant reports events, and sorts the incoming
 * datagrams into events and command replies. Attach connects and waits for the supplicant's OK;
 * after that the owner polls the descriptor and calls Drain to collect what is waiting.
 * ParseWpaEvent makes the distinction for both of them. A failure on the connection goes through
 * Fail, which leaves the object detached with the reason stored, so Attach has to succeed again
 * before Drain or Send can work.
 */
#include "wifi/wpa_events.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <utility>

#include "wifi/wpa_control.h"

namespace tessaly::wifi {
namespace {

// A message gets the kind of the first entry whose text it starts with, so a longer prefix must
// stand before a shorter one that it begins with.
struct Prefix {
  std::string_view text;
  WpaEventKind kind;
};

// The EAP results before the other EAP messages, which share their start.
constexpr std::array<Prefix, 11> kPrefixes = {{
    {"CTRL-EVENT-CONNECTED", WpaEventKind::Connected},
    {"CTRL-EVENT-DISCONNECTED", WpaEventKind::Disconnected},
    {"CTRL-EVENT-SCAN-RESULTS", WpaEventKind::ScanResults},
    {"CTRL-EVENT-EAP-SUCCESS", WpaEventKind::EapSuccess},
    {"CTRL-EVENT-EAP-FAILURE", WpaEventKind::EapFailure},
    {"CTRL-EVENT-EAP-", WpaEventKind::EapProgress},
    {"CTRL-EVENT-SSID-TEMP-DISABLED", WpaEventKind::TempDisabled},
    {"WPA: ", WpaEventKind::KeyEvent},
    {"CTRL-EVENT-SIGNAL-CHANGE", WpaEventKind::SignalChange},
    {"CTRL-EVENT-STATE-CHANGE", WpaEventKind::StateChange},
    {"CTRL-EVENT-TERMINATING", WpaEventKind::Terminating},
}};

}  // namespace

std::optional<WpaEvent> ParseWpaEvent(std::string_view datagram) {
  // "<N>" with N the message's debug level.
  if (datagram.size() < 3 || datagram[0] != '<') return std::nullopt;
  // The level needs at least one digit and nothing else: "<3>WPA: x" has its '>' at 2 and passes,
  // while "<>x" has it at 1 and "<a>x" holds a letter, so both count as replies.
  const std::size_t close = datagram.find('>');
  if (close == std::string_view::npos || close < 2 ||
      datagram.substr(1, close - 1).find_first_not_of("0123456789") != std::string_view::npos) {
    return std::nullopt;
  }
  std::string_view text = datagram.substr(close + 1);
  // A supplicant with a global control interface names the interface first.
  if (text.rfind("IFNAME=", 0) == 0) {
    // With no space after the interface name there is no message, and the result is an event with
    // empty text and kind Other.
    const std::size_t space = text.find(' ');
    text = space == std::string_view::npos ? std::string_view{} : text.substr(space + 1);
  }
  while (!text.empty() && (text.back() == '\n' || text.back() == '\0')) text.remove_suffix(1);
  WpaEvent event;
  event.text = std::string(text);
  // When no prefix fits, the kind stays Other; the message is still an event, since its level has
  // already been recognised.
  for (const Prefix& prefix : kPrefixes) {
    if (text.rfind(prefix.text, 0) == 0) {
      event.kind = prefix.kind;
      break;
    }
  }
  return event;
}

// The switch has no default, so compilers that check enum switches can point out a new kind that
// has not been sorted here.
bool ChangesTheLink(WpaEventKind kind) {
  switch (kind) {
    case WpaEventKind::Connected:
    case WpaEventKind::Disconnected:
    case WpaEventKind::EapSuccess:
    case WpaEventKind::EapFailure:
    case WpaEventKind::TempDisabled:
    case WpaEventKind::KeyEvent:
    case WpaEventKind::SignalChange:
    case WpaEventKind::StateChange:
    case WpaEventKind::Terminating:
      return true;
    case WpaEventKind::ScanResults:  // the list is read when asked for, never cached
    case WpaEventKind::EapProgress:
    case WpaEventKind::Other:
      return false;
  }
  return false;
}

WpaEventSocket::~WpaEventSocket() {
  Detach();
}

// Usable in any state: each step is skipped or has no effect when nothing is open. DETACH is sent
// without blocking and its result ignored, because the socket is closed either way.
void WpaEventSocket::Detach() {
  // A supplicant still running drops a monitor whose address is gone.
  if (fd_.valid()) ::send(fd_.get(), "DETACH", 6, MSG_NOSIGNAL | MSG_DONTWAIT);
  fd_.Reset();
  if (!localPath_.empty()) ::unlink(localPath_.c_str());
  localPath_.clear();
  target_.clear();
}

// Cleans up as Detach does but sends no DETACH. Returning false lets callers store the reason and
// report failure in one statement. `why` is built before the call, so the reset cannot disturb the
// errno text in it.
bool WpaEventSocket::Fail(std::string why) {
  lastFailure_ = std::move(why);
  fd_.Reset();
  if (!localPath_.empty()) ::unlink(localPath_.c_str());
  localPath_.clear();
  target_.clear();
  return false;
}

// Drops any earlier attachment first, so a failed call leaves the object detached rather than on
// its old target.
bool WpaEventSocket::Attach(const std::string& supplicantSocket, std::chrono::milliseconds timeout) {
  Detach();
  std::string error;
  fd_ = ConnectToSupplicant(supplicantSocket, localFolder_, localPath_, error);
  if (!fd_.valid()) return Fail(error);
  target_ = supplicantSocket;
  if (::send(fd_.get(), "ATTACH", 6, MSG_NOSIGNAL) != 6) {
    return Fail(std::string("the supplicant went away: ") + std::strerror(errno));
  }
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  std::array<char, kWpaMaxReply> buffer{};
  for (;;) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    pollfd p{fd_.get(), POLLIN, 0};
    // With no time left poll is skipped and 0 stands for a timeout, since a negative value would
    // make poll wait without limit.
    const int ready = left.count() > 0 ? ::poll(&p, 1, static_cast<int>(left.count())) : 0;
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return Fail("no answer to ATTACH within " + std::to_string(timeout.count()) + " ms");
    const ssize_t got = ::recv(fd_.get(), buffer.data(), buffer.size(), 0);
    if (got < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      return Fail(std::string("the supplicant went away: ") + std::strerror(errno));
    }
    const std::string_view reply(buffer.data(), static_cast<std::size_t>(got));
    if (ParseWpaEvent(reply)) continue;  // an event already on its way: the state is read after attaching
    if (reply.rfind("OK", 0) == 0) {
      lastFailure_.clear();
      return true;
    }
    return Fail("the supplicant refused ATTACH");
  }
}

// Appends to `events` and adds to `replies` without resetting either, so the caller clears them.
// Events read before a failure stay in the vector even though the result is false.
bool WpaEventSocket::Drain(std::vector<WpaEvent>& events, unsigned& replies) {
  std::array<char, kWpaMaxReply> buffer{};
  while (fd_.valid()) {
    const ssize_t got = ::recv(fd_.get(), buffer.data(), buffer.size(), MSG_DONTWAIT);
    if (got < 0) {
      if (errno == EINTR) continue;
      // An empty queue is the normal end of the loop and the only way to return true.
      if (errno == EAGAIN || errno == EWOULDBLOCK) return true;
      return Fail(std::string("the supplicant went away: ") + std::strerror(errno));
    }
    if (auto event = ParseWpaEvent(std::string_view(buffer.data(), static_cast<std::size_t>(got)))) {
      events.push_back(std::move(*event));
    } else {
      ++replies;
    }
  }
  // Reached only when the socket was already detached on entry; LastFailure() then keeps its
  // earlier text.
  return false;
}

// Does not wait for the answer: the reply shows up later as one more in Drain's count. While
// detached it returns false and leaves the stored reason alone.
bool WpaEventSocket::Send(std::string_view command) {
  if (!fd_.valid()) return false;
  if (::send(fd_.get(), command.data(), command.size(), MSG_NOSIGNAL | MSG_DONTWAIT) ==
      static_cast<ssize_t>(command.size())) {
    return true;
  }
  return Fail(std::string("the supplicant went away: ") + std::strerror(errno));
}

}  // namespace tessaly::wifi
