/*
 * Both ends of the card's control protocol over a Unix stream socket. The card's side encodes a
 * reply; the client side makes one connection per request, writes the line and reads until the
 * card closes. The client calls pass bytes on without interpreting them. Parsing is the work of
 * ControlReplyReader, which DecodeControlReply also uses for a text received whole.
 */
#include "cardline/control_wire.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>

#include "platform/socket_listener.h"

namespace tessaly::cardline {
namespace {

// Limits each single wait, not the exchange as a whole, so a long reply may take longer as long as
// bytes keep coming.
constexpr int kClientTimeoutMs = 10000;
constexpr std::size_t kMaxReplyBytes = 64u << 20;
// Longer than any trace line; a peer that sends more without a line end is
// not a card.
constexpr std::size_t kMaxReplyLine = 1u << 20;

// The caller owns the returned descriptor and must close it; -1 stands for every failure.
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

bool WriteAllWithin(int fd, std::string_view data, int timeoutMs) {
  std::size_t sent = 0;
  while (sent < data.size()) {
    pollfd p{fd, POLLOUT, 0};
    const int ready = ::poll(&p, 1, timeoutMs);
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return false;
    // The socket may take only part of the rest, hence the loop. MSG_NOSIGNAL turns a vanished
    // peer into an error return instead of a SIGPIPE that could end the process.
    const ssize_t n = ::send(fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) return false;
    sent += static_cast<std::size_t>(n);
  }
  return true;
}

std::string EncodeControlReply(const ControlReply& reply) {
  if (!reply.ok) {
    std::string message = reply.message;
    // An error reply is a single line, and the reader rejects anything after it, so line breaks in
    // the message become spaces.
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

// Pieces may split lines anywhere: "O", "K\nab" and "c\n" give the status OK and then one line,
// "abc".
void ControlReplyReader::Feed(std::string_view bytes, const LineSink& line) {
  std::size_t at = 0;
  while (at < bytes.size() && status_ != Status::Malformed) {
    if (status_ == Status::Failed) {  // nothing may follow an error line
      status_ = Status::Malformed;
      return;
    }
    const std::size_t end = bytes.find('\n', at);
    if (end == std::string_view::npos) {
      partial_.append(bytes.substr(at));
      // Bounds what is held for an unfinished line; exactly 1048576 bytes still pass.
      if (partial_.size() > kMaxReplyLine) status_ = Status::Malformed;
      return;
    }
    std::string_view whole = bytes.substr(at, end - at);
    at = end + 1;
    if (!partial_.empty()) {
      partial_.append(whole);
      // `whole` now points into `partial_`, which is why that is cleared only after the line was
      // used. A sink that keeps the line must copy it.
      whole = partial_;
    }
    if (status_ == Status::Ok) {
      line(whole);
    } else if (whole == "OK") {
      status_ = Status::Ok;
    } else if (whole.substr(0, 6) == "ERROR ") {
      status_ = Status::Failed;
      message_ = whole.substr(6);
    } else {
      status_ = Status::Malformed;
    }
    partial_.clear();
  }
}

bool ControlReplyReader::Finish() const {
  // Text left in `partial_` means that the last line came without its line end.
  return (status_ == Status::Ok || status_ == Status::Failed) && partial_.empty();
}

bool DecodeControlReply(const std::string& text, ControlReply& out) {
  ControlReplyReader reader;
  ControlReply reply;
  reader.Feed(text, [&](std::string_view line) { reply.lines.emplace_back(line); });
  // `out` is written only after this check, so a failed decode leaves it untouched.
  if (!reader.Finish()) return false;
  reply.ok = reader.status() == ControlReplyReader::Status::Ok;
  reply.message = reader.message();
  out = std::move(reply);
  return true;
}

bool StreamControlLine(const std::string& socketPath, const std::string& line,
                       const std::function<bool(std::string_view bytes)>& receive, std::string& error) {
  const int fd = ConnectTo(socketPath);
  if (fd < 0) {
    error = "no card listens at " + socketPath;
    return false;
  }
  // A refused request may be answered before it was sent whole: read the
  // reply whether or not the write completed.
  WriteAllWithin(fd, line + "\n", kClientTimeoutMs);
  bool ok = true;
  std::size_t received = 0;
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
    // Zero bytes means the card closed the connection, the normal end of a reply; an error has
    // already cleared `ok`.
    if (n <= 0) break;
    received += static_cast<std::size_t>(n);
    if (!receive(std::string_view(buffer, static_cast<std::size_t>(n)))) ok = false;
  }
  ::close(fd);
  // A connection closed without a single byte is a failure too, since even an empty success
  // carries "OK".
  if (!ok || received == 0) {
    error = received == 0 ? "the card at " + socketPath + " did not answer"
                          : "the reply of the card at " + socketPath + " broke off";
    return false;
  }
  return true;
}

bool SendControlLine(const std::string& socketPath, const std::string& line, std::string& reply, std::string& error) {
  std::string received;
  const bool ok = StreamControlLine(
      socketPath, line,
      [&](std::string_view bytes) {
        received.append(bytes);
        // Returning false once the total passes 67108864 bytes ends the exchange, and `reply`
        // keeps its old content.
        return received.size() <= kMaxReplyBytes;
      },
      error);
  if (!ok) return false;
  reply = std::move(received);
  return true;
}

}  // namespace tessaly::cardline
