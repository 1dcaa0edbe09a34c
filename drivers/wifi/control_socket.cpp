/*
 * Serves one request per connection: the admission check, if one is set, sees the client first,
 * then one line is read, passed to the handler, and the reply written back. Start stores both
 * callbacks before it starts the listener, because the lambda given to the listener reaches them
 * through this object.
 */
#include "wifi/control_socket.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

namespace tessaly::wifi {
namespace {

constexpr int kReadTimeoutMs = 3000;
constexpr int kWriteTimeoutMs = 5000;

}  // namespace

std::optional<std::string> ReadControlLine(int client, int stopFd, int timeoutMs) {
  // One deadline for the whole line, so a client sending a byte at a time cannot stretch it.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  std::string line;
  char buffer[cardline::kMaxControlLine];
  while (line.size() <= cardline::kMaxControlLine) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
    if (left <= 0) return std::nullopt;
    pollfd fds[2] = {{client, POLLIN, 0}, {stopFd, POLLIN, 0}};
    const int ready = ::poll(fds, 2, static_cast<int>(left));
    if (ready < 0 && errno == EINTR) continue;
    // The stop descriptor is checked before the client is read, so a stop wins even when data is
    // waiting.
    if (ready <= 0 || (fds[1].revents & POLLIN)) return std::nullopt;
    const ssize_t got = ::read(client, buffer, sizeof(buffer));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return std::nullopt;
    line.append(buffer, static_cast<std::size_t>(got));
    const std::size_t end = line.find('\n');
    if (end != std::string::npos) {
      // The last read can carry the text past the limit before the newline is found, so the length
      // is checked again. Bytes after the newline are dropped.
      if (end > cardline::kMaxControlLine) return std::nullopt;
      line.resize(end);
      return line;
    }
  }
  return std::nullopt;
}

bool ControlSocket::Start(const std::string& path, Handler handler, Admission admit) {
  handler_ = std::move(handler);
  admit_ = std::move(admit);
  const auto result = listener_.Start(path, [this](int client, int stopFd) {
    if (admit_ && !admit_(client)) return;
    const auto line = ReadControlLine(client, stopFd, kReadTimeoutMs);
    if (!line) return;
    cardline::WriteAllWithin(client, cardline::EncodeControlReply(handler_(*line)), kWriteTimeoutMs);
  });
  return result == platform::UnixSocketListener::StartResult::kStarted;
}

}  // namespace tessaly::wifi
