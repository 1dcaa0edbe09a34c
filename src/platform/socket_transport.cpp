#include "platform/socket_transport.h"
#include "platform/unique_fd.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstring>
#include <utility>

namespace tessaly::platform {
namespace {

using Clock = std::chrono::steady_clock;

// A peer that stops answering must not hang the caller: the client gives the
// card this long for a whole exchange, the server gives a client this long to
// deliver its request and as long again to take the answer.
constexpr auto kClientTimeout = std::chrono::milliseconds(2000);
constexpr auto kServerReadTimeout = std::chrono::milliseconds(1000);
constexpr auto kServerWriteTimeout = std::chrono::milliseconds(1000);

// Most payloads are a few bytes: the server's first read takes a request
// header and up to this much payload in one call.
constexpr std::size_t kFirstReadPayload = 256;

bool WouldBlock(int error) {
  return error == EAGAIN || error == EWOULDBLOCK;
}

// Waits until `fd` shows one of `events` (or hangs up) before `deadline`.
// False on timeout, on error, or when a byte arrives on `wakeFd` (the server
// is stopping). Every descriptor here is used without blocking: the deadline
// lives in this one wait, never in a socket option.
bool WaitFor(int fd, short events, Clock::time_point deadline, int wakeFd) {
  for (;;) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return false;
    pollfd fds[2] = {{fd, events, 0}, {wakeFd, POLLIN, 0}};
    const int ready = ::poll(fds, wakeFd >= 0 ? 2 : 1, static_cast<int>(std::min<long long>(left, INT_MAX)));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return false;
    return !(wakeFd >= 0 && (fds[1].revents & POLLIN));
  }
}

// Reads into `buffer` from `got` on until at least `need` bytes are there,
// taking whatever is already queued in one call and waiting only when nothing
// is. False when the peer closes early, on error, timeout or wake.
bool ReadAtLeast(int fd, MutableBytes buffer, std::size_t& got, std::size_t need, Clock::time_point deadline,
                 int wakeFd) {
  while (got < need) {
    const ssize_t n = ::recv(fd, buffer.data() + got, buffer.size() - got, MSG_DONTWAIT);
    if (n > 0) {
      got += static_cast<std::size_t>(n);
      continue;
    }
    // n == 0: the peer closed before the frame was complete.
    const bool retry = n < 0 && (errno == EINTR || (WouldBlock(errno) && WaitFor(fd, POLLIN, deadline, wakeFd)));
    if (!retry) return false;
  }
  return true;
}

// Sends a header and a payload as one frame, in one call unless the socket
// is full. MSG_NOSIGNAL: a peer that closed early gives EPIPE, not SIGPIPE.
bool SendFrame(int fd, Bytes header, Bytes payload, Clock::time_point deadline, int wakeFd) {
  std::array<iovec, 2> parts = {iovec{const_cast<std::uint8_t*>(header.data()), header.size()},
                                iovec{const_cast<std::uint8_t*>(payload.data()), payload.size()}};
  std::size_t first = 0;
  for (;;) {
    while (first < parts.size() && parts[first].iov_len == 0) ++first;
    if (first == parts.size()) return true;
    msghdr message{};
    message.msg_iov = parts.data() + first;
    message.msg_iovlen = parts.size() - first;
    const ssize_t n = ::sendmsg(fd, &message, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n < 0) {
      if (errno == EINTR) continue;
      if (WouldBlock(errno) && WaitFor(fd, POLLOUT, deadline, wakeFd)) continue;
      return false;
    }
    for (auto sent = static_cast<std::size_t>(n); sent > 0;) {
      const std::size_t step = std::min(sent, parts[first].iov_len);
      parts[first].iov_base = static_cast<std::uint8_t*>(parts[first].iov_base) + step;
      parts[first].iov_len -= step;
      sent -= step;
      if (parts[first].iov_len == 0) ++first;
    }
  }
}

std::array<std::uint8_t, kRequestHeaderSize> RequestHeader(std::uint32_t oid, std::size_t length) {
  std::array<std::uint8_t, kRequestHeaderSize> header{};
  WriteU32Le(header, 0, oid);
  WriteU32Le(header, 4, static_cast<std::uint32_t>(length));
  return header;
}

std::array<std::uint8_t, kAnswerHeaderSize> AnswerHeader(const AnswerFrame& frame) {
  std::array<std::uint8_t, kAnswerHeaderSize> header{};
  WriteU32Le(header, 0, frame.success ? 0 : 1);
  WriteU32Le(header, 4, frame.bytesReturned);
  WriteU32Le(header, 8, static_cast<std::uint32_t>(frame.payload.size()));
  return header;
}

std::vector<std::uint8_t> Join(Bytes header, Bytes payload) {
  std::vector<std::uint8_t> out;
  out.reserve(header.size() + payload.size());
  out.insert(out.end(), header.begin(), header.end());
  out.insert(out.end(), payload.begin(), payload.end());
  return out;
}

// Reads one request frame from a connected client; false on anything
// malformed, oversized, truncated or too slow. The client sends its frame
// right after connecting, so it is usually queued already when this runs.
bool ReadRequest(int fd, int wakeFd, RequestFrame& out) {
  const auto deadline = Clock::now() + kServerReadTimeout;
  std::array<std::uint8_t, kRequestHeaderSize + kFirstReadPayload> first;
  std::size_t got = 0;
  if (!ReadAtLeast(fd, first, got, kRequestHeaderSize, deadline, wakeFd)) return false;
  const std::uint32_t length = ReadU32Le(first, 4);
  if (length > kMaxFramePayload) return false;
  std::vector<std::uint8_t> payload(length);
  // Bytes past the frame, if a client sent any, are ignored.
  std::size_t have = std::min<std::size_t>(got - kRequestHeaderSize, length);
  std::copy_n(first.begin() + kRequestHeaderSize, have, payload.begin());
  if (!ReadAtLeast(fd, payload, have, length, deadline, wakeFd)) return false;
  out.oid = ReadU32Le(first, 0);
  out.payload = std::move(payload);
  return true;
}

// Whether a client that was answered sends another request before it has
// been idle for SocketServer::kKeptConnectionIdle. False when it closes, the
// server stops, or another client waits at `listenFd` (one thread serves
// every client, so a kept connection must not hold the others up).
bool NextRequestComes(int client, int stopFd, int listenFd) {
  const auto deadline = Clock::now() + SocketServer::kKeptConnectionIdle;
  for (;;) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return false;
    pollfd fds[3] = {{client, POLLIN, 0}, {stopFd, POLLIN, 0}, {listenFd, POLLIN, 0}};
    const int ready = ::poll(fds, listenFd >= 0 ? 3 : 2, static_cast<int>(std::min<long long>(left, INT_MAX)));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0 || (fds[1].revents & POLLIN) || (listenFd >= 0 && (fds[2].revents & POLLIN))) return false;
    // Readable: a request, or the end of the stream, which the read tells.
    return (fds[0].revents & POLLIN) != 0;
  }
}

// A card whose backlog is full makes a non-blocking connect fail at once.
// Wait for room as a blocking connect does, but no longer than an exchange
// may take; the socket is non-blocking again afterwards.
bool ConnectWhenRoom(int fd, const sockaddr_un& address) {
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) return false;
  timeval timeout{};
  timeout.tv_sec = static_cast<time_t>(kClientTimeout.count() / 1000);
  timeout.tv_usec = static_cast<suseconds_t>((kClientTimeout.count() % 1000) * 1000);
  if (::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof(timeout)) != 0) return false;
  int rc;
  do {
    rc = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address));
  } while (rc != 0 && errno == EINTR);
  return rc == 0 && ::fcntl(fd, F_SETFL, flags) == 0;
}

class SocketConnection final : public DeviceConnection {
 public:
  explicit SocketConnection(UniqueFd fd) : fd_(std::move(fd)) {}

  bool Request(std::uint32_t oid, std::span<std::uint8_t> payload, std::uint32_t& bytesReturned) override {
    // After a failure the stream may hold half an answer: it carries nothing more.
    if (broken_) return false;
    timedOut_ = false;
    closedUnanswered_ = false;
    if (payload.size() > kMaxFramePayload) return false;
    const auto deadline = Clock::now() + limit_;
    answerBytes_ = 0;
    const bool ok = Exchange(oid, payload, bytesReturned, deadline);
    if (!ok) {
      broken_ = true;
      timedOut_ = Clock::now() >= deadline;
      closedUnanswered_ = !timedOut_ && answerBytes_ == 0 && PeerHungUp();
    }
    limit_ = kClientTimeout;
    return ok;
  }
  bool TimedOut() const override { return timedOut_; }
  bool ClosedUnanswered() const override { return closedUnanswered_; }
  bool Reusable() const override { return !broken_ && !PeerHungUp(); }
  bool NoFailureSeen() const override { return !broken_; }
  void SetRequestLimit(std::chrono::milliseconds limit) override { limit_ = limit; }

 private:
  bool Exchange(std::uint32_t oid, std::span<std::uint8_t> payload, std::uint32_t& bytesReturned,
                Clock::time_point deadline) {
    if (!SendFrame(fd_.get(), RequestHeader(oid, payload.size()), payload, deadline, -1)) return false;

    // The answer cannot be there before the card has run: wait first, then
    // take the header and the payload the caller expects in one read.
    if (!WaitFor(fd_.get(), POLLIN, deadline, -1)) return false;
    std::vector<std::uint8_t> frame(kAnswerHeaderSize + payload.size());
    std::size_t& got = answerBytes_;
    if (!ReadAtLeast(fd_.get(), frame, got, kAnswerHeaderSize, deadline, -1)) return false;
    const std::uint32_t length = ReadU32Le(frame, 8);
    if (length > kMaxFramePayload) return false;
    const std::size_t total = kAnswerHeaderSize + length;
    if (frame.size() < total) frame.resize(total);
    if (!ReadAtLeast(fd_.get(), MutableBytes(frame).first(total), got, total, deadline, -1)) return false;

    bytesReturned = ReadU32Le(frame, 4);
    if (ReadU32Le(frame, 0) != 0) return false;
    std::copy_n(frame.begin() + kAnswerHeaderSize, std::min<std::size_t>(length, payload.size()), payload.begin());
    return true;
  }

  // Whether the card has closed its end: it hangs up, or has the end of the
  // stream (or an unasked-for byte) waiting. Asks without waiting.
  bool PeerHungUp() const {
    pollfd fd{fd_.get(), POLLIN, 0};
    return ::poll(&fd, 1, 0) != 0;
  }

  UniqueFd fd_;
  bool broken_ = false;
  bool timedOut_ = false;
  bool closedUnanswered_ = false;
  std::size_t answerBytes_ = 0;
  std::chrono::milliseconds limit_ = kClientTimeout;
};

}  // namespace

std::vector<std::uint8_t> EncodeRequest(const RequestFrame& frame) {
  if (frame.payload.size() > kMaxFramePayload) return {};
  return Join(RequestHeader(frame.oid, frame.payload.size()), frame.payload);
}

std::vector<std::uint8_t> EncodeAnswer(const AnswerFrame& frame) {
  if (frame.payload.size() > kMaxFramePayload) return {};
  return Join(AnswerHeader(frame), frame.payload);
}

bool DecodeRequest(Bytes frame, RequestFrame& out) {
  if (frame.size() < kRequestHeaderSize) return false;
  const std::uint32_t length = ReadU32Le(frame, 4);
  if (length > kMaxFramePayload || frame.size() - kRequestHeaderSize != length) return false;
  out.oid = ReadU32Le(frame, 0);
  out.payload.assign(frame.begin() + kRequestHeaderSize, frame.end());
  return true;
}

bool DecodeAnswer(Bytes frame, AnswerFrame& out) {
  if (frame.size() < kAnswerHeaderSize) return false;
  const std::uint32_t length = ReadU32Le(frame, 8);
  if (length > kMaxFramePayload || frame.size() - kAnswerHeaderSize != length) return false;
  out.success = ReadU32Le(frame, 0) == 0;
  out.bytesReturned = ReadU32Le(frame, 4);
  out.payload.assign(frame.begin() + kAnswerHeaderSize, frame.end());
  return true;
}

std::unique_ptr<DeviceConnection> SocketTransport::Open(const std::string& devicePath) {
  sockaddr_un address;
  if (!FillUnixAddress(devicePath, address)) return nullptr;
  UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (!fd.valid()) return nullptr;
  int rc;
  do {
    rc = ::connect(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof(address));
  } while (rc != 0 && errno == EINTR);
  lastOpenTimedOut_ = false;
  if (rc != 0) {
    // A full backlog: the card is there but not taking connections.
    if (!WouldBlock(errno)) return nullptr;
    if (!ConnectWhenRoom(fd.get(), address)) {
      lastOpenTimedOut_ = WouldBlock(errno) || errno == EINPROGRESS;
      return nullptr;
    }
  }
  return std::make_unique<SocketConnection>(std::move(fd));
}

SocketServer::~SocketServer() {
  Stop();
}

bool SocketServer::Start(const std::string& socketPath, Handler handler, Admission admit) {
  if (listener_.Running() || !handler) return false;
  handler_ = std::move(handler);
  admit_ = std::move(admit);
  const auto result = listener_.Start(socketPath, [this](int client, int stopFd) { ServeOne(client, stopFd); });
  return result == UnixSocketListener::StartResult::kStarted;
}

void SocketServer::Stop() {
  listener_.Stop();
  handler_ = nullptr;
  admit_ = nullptr;
}

void SocketServer::ServeOne(int client, int stopFd) {
  if (admit_ && !admit_(client)) return;
  for (bool first = true;; first = false) {
    if (!first && !NextRequestComes(client, stopFd, listener_.listenFd())) return;
    RequestFrame request;
    // A malformed, oversized, truncated or stalled request is dropped without
    // reaching the handler.
    if (!ReadRequest(client, stopFd, request)) return;
    AnswerFrame answer = handler_(request);
    if (answer.payload.size() > kMaxFramePayload) answer = AnswerFrame{};  // oversized answer: report failure
    if (!SendFrame(client, AnswerHeader(answer), answer.payload, Clock::now() + kServerWriteTimeout, stopFd)) return;
  }
}

}  // namespace tessaly::platform
