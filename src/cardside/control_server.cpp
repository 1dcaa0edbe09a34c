/*
 * Serves a control socket: the listener hands each client to ServeOne, which asks admission, reads
 * one line under a deadline, checks that it is text and passes it to the handler together with a
 * writer for the reply. A line that is too long or not text is answered with a refusal, and a
 * client that leaves or stays silent gets nothing. The read also watches stopFd, so stopping does
 * not have to wait out a slow client.
 */
#include "cardside/control_server.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

#include "cardline/control_wire.h"

namespace tessaly::cardside {
namespace {

using cardline::kMaxControlLine;

constexpr int kReadTimeoutMs = 3000;
constexpr int kWriteTimeoutMs = 5000;
constexpr int kDrainTimeoutMs = 500;
constexpr std::size_t kMaxDrainedBytes = 1u << 20;

enum class LineRead { Line, TooLong, Gone };

// Reads up to the first '\n' (what follows it is dropped).
LineRead ReadLine(int client, int stopFd, int timeoutMs, std::string& line) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  line.clear();
  for (;;) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
    // A remainder under 1 ms truncates to 0 and ends here too; a negative value handed to poll
    // would wait without limit.
    if (left <= 0) return LineRead::Gone;  // a client that says nothing is dropped
    pollfd fds[2] = {{client, POLLIN, 0}, {stopFd, POLLIN, 0}};
    const int ready = ::poll(fds, 2, static_cast<int>(left));
    if (ready < 0 && errno == EINTR) continue;
    // A stop request wins even when the client's bytes are ready in the same poll.
    if (ready <= 0 || (fds[1].revents & POLLIN)) return LineRead::Gone;
    char buffer[512];
    const ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) return LineRead::Gone;  // closed before a whole line
    line.append(buffer, static_cast<std::size_t>(n));
    const std::size_t end = line.find('\n');
    // A newline beyond the limit does not count: control falls to the size check below, which is
    // then true. Each round adds at most 512 bytes, so line never outgrows the limit by more than
    // that.
    if (end != std::string::npos && end <= kMaxControlLine) {
      line.resize(end);
      return LineRead::Line;
    }
    if (line.size() > kMaxControlLine) return LineRead::TooLong;
  }
}

// Reads and drops what a client still sends (bounded in bytes and time), so
// that closing does not reset the connection before it has read our reply.
void DrainBriefly(int fd) {
  ::shutdown(fd, SHUT_WR);
  std::size_t dropped = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kDrainTimeoutMs);
  // The bound is tested before each read, so up to 4095 bytes beyond 1048576 can be dropped.
  while (dropped < kMaxDrainedBytes) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return;
    pollfd p{fd, POLLIN, 0};
    const int ready = ::poll(&p, 1, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return;
    char buffer[4096];
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) return;
    dropped += static_cast<std::size_t>(n);
  }
}

// An empty line passes. Bytes from 0x80 up fail whether char is signed (negative) or unsigned
// (above 0x7E), and a line ending in CRLF keeps its '\r' for the handler.
bool IsText(const std::string& line) {
  return std::all_of(line.begin(), line.end(),
                     [](char c) { return (c >= 0x20 && c < 0x7F) || c == '\t' || c == '\r'; });
}

void Refuse(int client, const std::string& message) {
  cardline::WriteAllWithin(client, cardline::EncodeControlReply({false, message, {}}), kWriteTimeoutMs);
}

}  // namespace

std::optional<std::string> ReadControlLine(int client, int stopFd, int timeoutMs) {
  std::string line;
  if (ReadLine(client, stopFd, timeoutMs, line) != LineRead::Line) return std::nullopt;
  return line;
}

ControlServer::~ControlServer() {
  Stop();
}

bool ControlServer::Start(const std::string& socketPath, Handler handler, std::string& error, Admission admit) {
  // An earlier listener is stopped before handler_ and admit_ are replaced, because ServeOne reads
  // both.
  Stop();
  handler_ = std::move(handler);
  admit_ = std::move(admit);
  using Result = platform::UnixSocketListener::StartResult;
  switch (listener_.Start(socketPath, [this](int client, int stopFd) { ServeOne(client, stopFd); })) {
    case Result::kStarted:
      return true;
    case Result::kBadPath:
      error = socketPath + ": path too long for a socket";
      break;
    case Result::kLiveServer:
      error = socketPath + ": a card of this name is already running";
      break;
    case Result::kNotASocket:
      error = socketPath + ": exists and is not a socket";
      break;
    case Result::kSystemError:
      error = socketPath + ": " + std::strerror(errno);
      break;
  }
  return false;
}

void ControlServer::Stop() {
  listener_.Stop();
}

void ControlServer::ServeOne(int client, int stopFd) {
  // Asked before any byte is read; a client turned away gets no reply.
  if (admit_ && !admit_(client)) return;
  // Non-blocking: every read and write waits in poll with a deadline.
  ::fcntl(client, F_SETFL, ::fcntl(client, F_GETFL) | O_NONBLOCK);
  std::string line;
  switch (ReadLine(client, stopFd, kReadTimeoutMs, line)) {
    case LineRead::Gone:
      return;
    case LineRead::TooLong:
      Refuse(client, "command line too long");
      DrainBriefly(client);
      return;
    case LineRead::Line:
      break;
  }
  if (!IsText(line)) {
    Refuse(client, "command line is not text");
    return;
  }
  // The 5000 ms apply to each piece the handler writes, not to the reply as a whole.
  handler_(line, [client](std::string_view bytes) { return cardline::WriteAllWithin(client, bytes, kWriteTimeoutMs); });
}

}  // namespace tessaly::cardside
