#include "platform/socket_transport.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <utility>

namespace tessaly::platform {
namespace {

using Clock = std::chrono::steady_clock;

// A peer that stops answering must not hang the caller: the client gives the
// card this long for a whole exchange, the server gives a client this long to
// deliver its request.
constexpr auto kClientTimeout = std::chrono::milliseconds(2000);
constexpr auto kServerReadTimeout = std::chrono::milliseconds(1000);
constexpr auto kServerWriteTimeout = std::chrono::milliseconds(1000);

class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : fd_(fd) {}
  ~UniqueFd() { Reset(); }
  UniqueFd(UniqueFd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept {
    if (this != &other) {
      Reset();
      fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
  }
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;

  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  void Reset() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_ = -1;
};

void SetTimeout(int fd, int option, std::chrono::milliseconds timeout) {
  timeval tv{};
  tv.tv_sec = static_cast<time_t>(timeout.count() / 1000);
  tv.tv_usec = static_cast<suseconds_t>((timeout.count() % 1000) * 1000);
  ::setsockopt(fd, SOL_SOCKET, option, &tv, sizeof(tv));
}

bool SendAll(int fd, Bytes data) {
  std::size_t sent = 0;
  while (sent < data.size()) {
    // MSG_NOSIGNAL: a peer that closed early gives EPIPE, not SIGPIPE.
    const ssize_t n = ::send(fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    sent += static_cast<std::size_t>(n);
  }
  return true;
}

// Reads exactly `out.size()` bytes before `deadline`. When `wakeFd` is given,
// a byte on it aborts the read (the server is stopping).
bool ReadExact(int fd, MutableBytes out, Clock::time_point deadline, int wakeFd = -1) {
  std::size_t got = 0;
  while (got < out.size()) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return false;
    pollfd fds[2] = {{fd, POLLIN, 0}, {wakeFd, POLLIN, 0}};
    const int ready = ::poll(fds, wakeFd >= 0 ? 2 : 1, static_cast<int>(left));
    if (ready < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (ready == 0) return false;
    if (wakeFd >= 0 && (fds[1].revents & POLLIN)) return false;
    const ssize_t n = ::recv(fd, out.data() + got, out.size() - got, 0);
    if (n < 0) {
      if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK) continue;
      return false;
    }
    if (n == 0) return false;  // peer closed before the frame was complete
    got += static_cast<std::size_t>(n);
  }
  return true;
}

void AppendU32(std::vector<std::uint8_t>& out, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// Reads one request frame from a connected client; false on anything
// malformed, oversized, truncated or too slow.
bool ReadRequest(int fd, int wakeFd, RequestFrame& out) {
  const auto deadline = Clock::now() + kServerReadTimeout;
  std::uint8_t header[kRequestHeaderSize];
  if (!ReadExact(fd, header, deadline, wakeFd)) return false;
  const std::uint32_t length = ReadU32Le(header, 4);
  if (length > kMaxFramePayload) return false;
  std::vector<std::uint8_t> payload(length);
  if (!ReadExact(fd, payload, deadline, wakeFd)) return false;
  out.oid = ReadU32Le(header, 0);
  out.payload = std::move(payload);
  return true;
}

class SocketConnection final : public DeviceConnection {
 public:
  explicit SocketConnection(UniqueFd fd) : fd_(std::move(fd)) {}

  bool Request(std::uint32_t oid, std::span<std::uint8_t> payload, std::uint32_t& bytesReturned) override {
    // One connection serves one exchange.
    if (used_) return false;
    used_ = true;
    if (payload.size() > kMaxFramePayload) return false;
    const std::vector<std::uint8_t> request =
        EncodeRequest({oid, std::vector<std::uint8_t>(payload.begin(), payload.end())});
    if (request.empty() || !SendAll(fd_.get(), request)) return false;

    const auto deadline = Clock::now() + kClientTimeout;
    std::uint8_t header[kAnswerHeaderSize];
    if (!ReadExact(fd_.get(), header, deadline)) return false;
    const std::uint32_t length = ReadU32Le(header, 8);
    if (length > kMaxFramePayload) return false;
    std::vector<std::uint8_t> answer(length);
    if (!ReadExact(fd_.get(), answer, deadline)) return false;

    bytesReturned = ReadU32Le(header, 4);
    if (ReadU32Le(header, 0) != 0) return false;
    std::copy_n(answer.begin(), std::min(answer.size(), payload.size()), payload.begin());
    return true;
  }

 private:
  UniqueFd fd_;
  bool used_ = false;
};

}  // namespace

std::vector<std::uint8_t> EncodeRequest(const RequestFrame& frame) {
  if (frame.payload.size() > kMaxFramePayload) return {};
  std::vector<std::uint8_t> out;
  out.reserve(kRequestHeaderSize + frame.payload.size());
  AppendU32(out, frame.oid);
  AppendU32(out, static_cast<std::uint32_t>(frame.payload.size()));
  out.insert(out.end(), frame.payload.begin(), frame.payload.end());
  return out;
}

std::vector<std::uint8_t> EncodeAnswer(const AnswerFrame& frame) {
  if (frame.payload.size() > kMaxFramePayload) return {};
  std::vector<std::uint8_t> out;
  out.reserve(kAnswerHeaderSize + frame.payload.size());
  AppendU32(out, frame.success ? 0 : 1);
  AppendU32(out, frame.bytesReturned);
  AppendU32(out, static_cast<std::uint32_t>(frame.payload.size()));
  out.insert(out.end(), frame.payload.begin(), frame.payload.end());
  return out;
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
  UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!fd.valid()) return nullptr;
  // Bounds a connect against a full backlog as well as the exchange itself.
  SetTimeout(fd.get(), SO_SNDTIMEO, kClientTimeout);
  int rc;
  do {
    rc = ::connect(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof(address));
  } while (rc != 0 && errno == EINTR);
  if (rc != 0) return nullptr;
  return std::make_unique<SocketConnection>(std::move(fd));
}

SocketServer::~SocketServer() {
  Stop();
}

bool SocketServer::Start(const std::string& socketPath, Handler handler) {
  if (listener_.Running() || !handler) return false;
  handler_ = std::move(handler);
  const auto result = listener_.Start(socketPath, [this](int client, int stopFd) { ServeOne(client, stopFd); });
  return result == UnixSocketListener::StartResult::kStarted;
}

void SocketServer::Stop() {
  listener_.Stop();
  handler_ = nullptr;
}

void SocketServer::ServeOne(int client, int stopFd) {
  SetTimeout(client, SO_SNDTIMEO, kServerWriteTimeout);
  RequestFrame request;
  // A malformed, oversized, truncated or stalled request is dropped without
  // reaching the handler.
  if (!ReadRequest(client, stopFd, request)) return;
  AnswerFrame answer = handler_(request);
  std::vector<std::uint8_t> frame = EncodeAnswer(answer);
  if (frame.empty()) frame = EncodeAnswer(AnswerFrame{});  // oversized answer: report failure
  SendAll(client, frame);
}

}  // namespace tessaly::platform
