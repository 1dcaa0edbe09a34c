/*
 * Carries the card's text protocol over a Unix stream socket: it turns a reply into text and back,
 * and runs the client's exchange of one line for one reply. The client connects, sends its line,
 * then gathers bytes until the peer closes, so the close itself marks the end of the reply. What
 * it hands back is raw text; DecodeControlReply is a separate step for the caller.
 */
#include "wire/control_wire.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>

#include "platform/socket_listener.h"

namespace tessaly::sim {
namespace {

constexpr int kClientTimeoutMs = 10000;
constexpr std::size_t kMaxReplyBytes = 64u << 20;

int ConnectTo(const std::string& path) {
  sockaddr_un address;
  if (!platform::FillUnixAddress(path, address)) return -1;
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

bool WriteAllWithin(int fd, const std::string& data, int timeoutMs) {
  std::size_t sent = 0;
  while (sent < data.size()) {
    pollfd p{fd, POLLOUT, 0};
    const int ready = ::poll(&p, 1, timeoutMs);
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return false;
    // MSG_NOSIGNAL makes a closed peer an ordinary error here; without it SIGPIPE would by default
    // end the process.
    const ssize_t n = ::send(fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) return false;
    sent += static_cast<std::size_t>(n);
  }
  return true;
}

std::string EncodeControlReply(const ControlReply& reply) {
  if (!reply.ok) {
    // A line break inside the message would end the first line early and make the decoder reject
    // the reply, so "bad\nvalue" goes out as "ERROR bad value\n".
    std::string message = reply.message;
    for (char& c : message) {
      if (c == '\n' || c == '\r') c = ' ';
    }
    return "ERROR " + message + "\n";
  }
  std::string out = "OK\n";
  for (const std::string& line : reply.lines) {
    out += line;
    out += '\n';
  }
  return out;
}

bool DecodeControlReply(const std::string& text, ControlReply& out) {
  const std::size_t end = text.find('\n');
  if (end == std::string::npos) return false;
  const std::string first = text.substr(0, end);
  // Built aside, so a rejected text leaves `out` as it was.
  ControlReply reply;
  if (first == "OK") {
    reply.ok = true;
    // For "OK\na\nb\n" `end` is 2 and the lines start at 3, giving "a" and "b"; "OK\n" alone gives
    // none.
    std::size_t at = end + 1;
    while (at < text.size()) {
      const std::size_t next = text.find('\n', at);
      if (next == std::string::npos) return false;  // cut short
      reply.lines.push_back(text.substr(at, next - at));
      at = next + 1;
    }
  } else if (first.rfind("ERROR ", 0) == 0 && end + 1 == text.size()) {
    reply.message = first.substr(6);
  } else {
    return false;
  }
  out = std::move(reply);
  return true;
}

bool SendControlLine(const std::string& socketPath, const std::string& line, std::string& reply, std::string& error) {
  const int fd = ConnectTo(socketPath);
  if (fd < 0) {
    error = "no card listens at " + socketPath;
    return false;
  }
  // A refused request may be answered before it was sent whole: read the
  // reply whether or not the write completed.
  WriteAllWithin(fd, line + "\n", kClientTimeoutMs);
  bool ok = true;
  std::string received;
  while (ok) {
    pollfd p{fd, POLLIN, 0};
    const int ready = ::poll(&p, 1, kClientTimeoutMs);
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) {
      ok = false;
      break;
    }
    char buffer[65536];
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) ok = false;
    // Zero bytes is the peer's orderly close and leaves `ok` true; an error has already cleared
    // it.
    if (n <= 0) break;
    received.append(buffer, static_cast<std::size_t>(n));
    // Checked after appending, so the text exceeds the limit by at most one buffer before the loop
    // ends.
    if (received.size() > kMaxReplyBytes) ok = false;
  }
  ::close(fd);
  if (!ok || received.empty()) {
    error = "the card at " + socketPath + " did not answer";
    return false;
  }
  reply = std::move(received);
  return true;
}

}  // namespace tessaly::sim
