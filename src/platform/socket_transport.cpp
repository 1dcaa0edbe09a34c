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

// Sends `parts` (one or more frames) in one call unless the socket is full.
// MSG_NOSIGNAL: a peer that closed early gives EPIPE, not SIGPIPE.
bool SendParts(int fd, std::span<iovec> parts, Clock::time_point deadline, int wakeFd) {
  std::size_t first = 0;
  for (;;) {
    while (first < parts.size() && parts[first].iov_len == 0) ++first;
    if (first == parts.size()) return true;
    msghdr message{};
    message.msg_iov = parts.data() + first;
    message.msg_iovlen = std::min<std::size_t>(parts.size() - first, IOV_MAX);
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

iovec PartOf(Bytes bytes) {
  return iovec{const_cast<std::uint8_t*>(bytes.data()), bytes.size()};
}

// Sends a header and a payload as one frame.
bool SendFrame(int fd, Bytes header, Bytes payload, Clock::time_point deadline, int wakeFd) {
  std::array<iovec, 2> parts = {PartOf(header), PartOf(payload)};
  return SendParts(fd, parts, deadline, wakeFd);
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

// Reads request frames from one connected client. A client may send several
// requests at once (the tray's poll does): bytes past one frame are the next
// request's and stay here for the next read.
class RequestReader {
 public:
  RequestReader(int fd, int wakeFd) : fd_(fd), wakeFd_(wakeFd) {}

  // The next request; false on anything malformed, oversized, truncated or
  // too slow. The client sends its frame right after connecting, so it is
  // usually queued already when this runs.
  bool Next(RequestFrame& out) {
    const auto deadline = Clock::now() + kServerReadTimeout;
    if (!Fill(kRequestHeaderSize, deadline)) return false;
    const std::uint32_t length = ReadU32Le(buffer_, 4);
    if (length > kMaxFramePayload) return false;
    const std::size_t total = kRequestHeaderSize + length;
    if (!Fill(total, deadline)) return false;
    out.oid = ReadU32Le(buffer_, 0);
    out.payload.assign(buffer_.begin() + kRequestHeaderSize, buffer_.begin() + static_cast<std::ptrdiff_t>(total));
    buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(total));
    return true;
  }
  // Whether a whole further request is here already.
  // Whether a whole further request (or one too long to take) is here.
  bool WholeRequestWaiting() const {
    if (buffer_.size() < kRequestHeaderSize) return false;
    const std::uint32_t length = ReadU32Le(buffer_, 4);
    return length > kMaxFramePayload || buffer_.size() - kRequestHeaderSize >= length;
  }
  bool BytesWaiting() const { return !buffer_.empty(); }

 private:
  // Reads until at least `need` bytes are here, taking up to a small
  // request's worth more in the same call.
  bool Fill(std::size_t need, Clock::time_point deadline) {
    std::size_t got = buffer_.size();
    if (got >= need) return true;
    buffer_.resize(need + kRequestHeaderSize + kFirstReadPayload);
    const bool ok = ReadAtLeast(fd_, buffer_, got, need, deadline, wakeFd_);
    buffer_.resize(got);
    return ok;
  }

  int fd_;
  int wakeFd_;
  std::vector<std::uint8_t> buffer_;
};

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
    // Without an answer the caller's count stays as it was.
    BatchRequest request{oid, payload, bytesReturned};
    RequestBatch({&request, 1});
    bytesReturned = request.bytesReturned;
    return request.outcome == BatchOutcome::kDone;
  }
  void RequestBatch(std::span<BatchRequest> requests) override {
    for (BatchRequest& request : requests) request.outcome = BatchOutcome::kNoAnswer;
    // After a failure the stream may hold half an answer: it carries nothing more.
    if (broken_) return;
    timedOut_ = false;
    closedUnanswered_ = false;
    const auto deadline = Clock::now() + limit_;
    limit_ = kClientTimeout;
    std::size_t partial = 0;
    if (Exchange(requests, deadline, partial)) return;
    broken_ = true;
    timedOut_ = Clock::now() >= deadline;
    closedUnanswered_ = !timedOut_ && partial == 0 && PeerHungUp();
  }
  bool TimedOut() const override { return timedOut_; }
  bool ClosedUnanswered() const override { return closedUnanswered_; }
  bool Reusable() const override { return !broken_ && !PeerHungUp(); }
  bool NoFailureSeen() const override { return !broken_; }
  void SetRequestLimit(std::chrono::milliseconds limit) override { limit_ = limit; }

 private:
  // Sends every request, then takes the answers in order. False when the
  // stream failed; `partial` tells how much of the answer it failed in had
  // come. A refusal is an answer: the stream stays in step.
  bool Exchange(std::span<BatchRequest> requests, Clock::time_point deadline, std::size_t& partial) {
    std::vector<std::array<std::uint8_t, kRequestHeaderSize>> headers;
    std::vector<iovec> parts;
    headers.reserve(requests.size());
    parts.reserve(2 * requests.size());
    std::size_t expected = 0;
    for (const BatchRequest& request : requests) {
      if (request.payload.size() > kMaxFramePayload) return false;
      headers.push_back(RequestHeader(request.oid, request.payload.size()));
      parts.push_back(PartOf(headers.back()));
      parts.push_back(PartOf(request.payload));
      expected += kAnswerHeaderSize + request.payload.size();
    }
    if (!SendParts(fd_.get(), parts, deadline, -1)) return false;

    // The answers cannot be there before the card has run: wait first, then
    // take what the caller expects in as few reads as the card allows.
    if (!WaitFor(fd_.get(), POLLIN, deadline, -1)) return false;
    std::vector<std::uint8_t> inbox(expected);
    std::size_t got = 0;
    std::size_t start = 0;
    for (std::size_t i = 0; i < requests.size(); ++i) {
      BatchRequest& request = requests[i];
      expected -= kAnswerHeaderSize + request.payload.size();
      const bool headerCame = ReadAtLeast(fd_.get(), inbox, got, start + kAnswerHeaderSize, deadline, -1);
      partial = got - start;
      if (!headerCame) return false;
      const std::uint32_t length = ReadU32Le(MutableBytes(inbox).subspan(start), 8);
      if (length > kMaxFramePayload) return false;
      const std::size_t end = start + kAnswerHeaderSize + length;
      // A longer answer than asked for: room for it and the answers after it.
      if (inbox.size() < end + expected) inbox.resize(end + expected);
      if (!ReadAtLeast(fd_.get(), inbox, got, end, deadline, -1)) return false;
      const Bytes frame = Bytes(inbox).subspan(start, end - start);
      request.bytesReturned = ReadU32Le(frame, 4);
      if (ReadU32Le(frame, 0) == 0) {
        std::copy_n(frame.begin() + kAnswerHeaderSize, std::min<std::size_t>(length, request.payload.size()),
                    request.payload.begin());
        request.outcome = BatchOutcome::kDone;
      } else {
        request.outcome = BatchOutcome::kRefused;
      }
      start = end;
      partial = 0;
    }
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
  RequestReader reader(client, stopFd);
  // Answers to requests that came together go out together, so a client
  // that asked several questions at once is woken once.
  std::vector<std::uint8_t> answers;
  for (bool first = true;; first = false) {
    if (!first && !reader.BytesWaiting() && !NextRequestComes(client, stopFd, listener_.listenFd())) return;
    RequestFrame request;
    // A malformed, oversized, truncated or stalled request is dropped without
    // reaching the handler; the requests before it still get their answers.
    if (!reader.Next(request)) {
      if (!answers.empty()) SendFrame(client, answers, {}, Clock::now() + kServerWriteTimeout, stopFd);
      return;
    }
    AnswerFrame answer = handler_(request);
    if (answer.payload.size() > kMaxFramePayload) answer = AnswerFrame{};  // oversized answer: report failure
    const auto header = AnswerHeader(answer);
    answers.insert(answers.end(), header.begin(), header.end());
    answers.insert(answers.end(), answer.payload.begin(), answer.payload.end());
    if (reader.WholeRequestWaiting() && answers.size() < kMaxFramePayload) continue;
    if (!SendFrame(client, answers, {}, Clock::now() + kServerWriteTimeout, stopFd)) return;
    answers.clear();
  }
}

}  // namespace tessaly::platform
