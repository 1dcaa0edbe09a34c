/*
 * Sends text commands to wpa_supplicant and turns what comes back into values callers can use. A
 * request connects on first use, throws away stale datagrams, sends its command and polls against
 * one deadline until a reply comes. The connection outlives the request, even one that timed out,
 * and is closed when sending or receiving fails. The reason for a failure is kept as text beside
 * the nullopt result. ConnectToSupplicant stands outside the class because the event connection
 * opens its socket through it too, and the remaining functions convert reply text and bytes
 * without touching a socket.
 */
#include "wifi/wpa_control.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <span>
#include <vector>

#include "platform/hex_text.h"
#include "platform/socket_listener.h"

namespace tessaly::wifi {
namespace {

// Shared by every connection opened through ConnectToSupplicant, so request and event sockets in
// one process draw different numbers for their names. Atomic so that two threads connecting at
// once do not draw the same one.
std::atomic<unsigned> gNextLocalSocket{0};

}  // namespace

WpaControlSocket::WpaControlSocket(std::string supplicantSocket, std::string localFolder)
    : supplicantSocket_(std::move(supplicantSocket)), localFolder_(std::move(localFolder)) {}

WpaControlSocket::~WpaControlSocket() {
  Disconnect();
}

// Closing a bound Unix socket leaves its name in the file system, so the name is unlinked as well.
// Clearing the path lets the destructor run this again after a failed request without unlinking
// anything twice.
void WpaControlSocket::Disconnect() {
  fd_.Reset();
  if (!localPath_.empty()) ::unlink(localPath_.c_str());
  localPath_.clear();
}

std::optional<std::string> WpaControlSocket::Fail(std::string why) {
  lastFailure_ = std::move(why);
  return std::nullopt;
}

// `localPath` is written only on success. A failure before the bind leaves no name behind and a
// failed connect unlinks its own, so a caller that gets an invalid descriptor has nothing to clean
// up.
platform::UniqueFd ConnectToSupplicant(const std::string& supplicantSocket, const std::string& localFolder,
                                       std::string& localPath, std::string& error) {
  sockaddr_un remote;
  if (!platform::FillUnixAddress(supplicantSocket, remote)) {
    error = "the path is empty or too long for a socket";
    return {};
  }
  platform::UniqueFd fd(::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0));
  if (!fd.valid()) {
    error = std::string("cannot make a socket: ") + std::strerror(errno);
    return {};
  }
  // The supplicant answers to our address, so our end needs a name.
  const std::string local = localFolder + "/wifid-" + std::to_string(::getpid()) + "-" +
                            std::to_string(gNextLocalSocket.fetch_add(1)) + ".wpa";
  // For folder /run/w, process 412 and counter 0 the name is /run/w/wifid-412-0.wpa. An earlier
  // process with the same id may have left that name behind, and bind refuses a name that exists,
  // hence the unlink before it.
  sockaddr_un localAddress;
  if (!platform::FillUnixAddress(local, localAddress)) {
    error = "our end's path " + local + " is too long for a socket";
    return {};
  }
  ::unlink(local.c_str());
  if (::bind(fd.get(), reinterpret_cast<const sockaddr*>(&localAddress), sizeof(localAddress)) != 0) {
    error = "cannot bind our end at " + local + ": " + std::strerror(errno);
    return {};
  }
  if (::connect(fd.get(), reinterpret_cast<const sockaddr*>(&remote), sizeof(remote)) != 0) {
    // errno is passed on before the unlink below, which may overwrite it.
    error = DescribeConnectFailure(supplicantSocket, errno);
    ::unlink(local.c_str());
    return {};
  }
  localPath = local;
  return fd;
}

bool WpaControlSocket::Connect() {
  if (fd_.valid()) return true;
  std::string error;
  fd_ = ConnectToSupplicant(supplicantSocket_, localFolder_, localPath_, error);
  if (!fd_.valid()) Fail(error);
  return fd_.valid();
}

std::optional<std::string> WpaControlSocket::Request(std::string_view command) {
  // Only a connection kept from an earlier request earns a second try. Disconnect has closed it by
  // then, so the nested call finds false here and cannot recurse again.
  const bool connectedBefore = fd_.valid();
  if (!Connect()) return std::nullopt;
  // A reply left over from a request that timed out must not answer this one.
  std::vector<char> buffer(kWpaMaxReply);
  while (::recv(fd_.get(), buffer.data(), buffer.size(), MSG_DONTWAIT) > 0) {
  }
  if (::send(fd_.get(), command.data(), command.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(command.size())) {
    // Saved first, because closing and unlinking in Disconnect may change errno.
    const int error = errno;
    Disconnect();
    // A supplicant restarted since our last request listens on a new
    // socket under the same name: one try there.
    if (connectedBefore) return Request(command);
    return Fail(std::string("the supplicant went away: ") + std::strerror(error));
  }
  // Fixed once, so skipped events and interrupted polls do not extend the wait: with 2000 ms, an
  // event read after 1500 ms leaves 500 ms for the reply.
  const auto deadline = std::chrono::steady_clock::now() + kWpaReplyTimeout;
  const std::string silent = "no reply within " + std::to_string(kWpaReplyTimeout.count()) + " ms";
  for (;;) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    // Less than a millisecond left truncates to 0 and ends the wait here. The check also keeps a
    // negative timeout from poll, which would then block without limit.
    if (left.count() <= 0) return Fail(silent);
    pollfd p{fd_.get(), POLLIN, 0};
    const int ready = ::poll(&p, 1, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    // The socket stays open after a timeout; if the reply still arrives, the next request discards
    // it before sending.
    if (ready <= 0) return Fail(silent);
    const ssize_t got = ::recv(fd_.get(), buffer.data(), buffer.size(), 0);
    if (got < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      const int error = errno;
      Disconnect();
      return Fail(std::string("the supplicant went away: ") + std::strerror(error));
    }
    // Unsolicited event messages start with '<level>'; we never attach, but
    // a supplicant may still send one to an address that once attached.
    if (got > 0 && buffer[0] == '<') continue;
    lastFailure_.clear();
    return std::string(buffer.data(), static_cast<std::size_t>(got));
  }
}

// The file's type is checked before `error`, because connecting to something that is not a socket
// can also give ECONNREFUSED and would be reported as a stopped supplicant.
std::string DescribeConnectFailure(const std::string& path, int error) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) {
    return "nothing at " + path + " (is wpa_supplicant running with its ctrl_interface there?)";
  }
  if (S_ISDIR(info.st_mode)) {
    return path + " is a folder; give the supplicant's socket in it, the folder joined with the interface name";
  }
  if (!S_ISSOCK(info.st_mode)) return path + " is not a socket";
  if (error == ECONNREFUSED) return "nobody listens on " + path + " (a supplicant that stopped?)";
  return "cannot connect to " + path + ": " + std::strerror(error);
}

// Splits at the first '=', so "ssid=a=b" gives key "ssid" and value "a=b". A line with an empty
// key is skipped, an empty value is kept, and the first of two equal keys wins because emplace
// does not overwrite.
std::map<std::string, std::string> ParseKeyValues(std::string_view reply) {
  std::map<std::string, std::string> values;
  while (!reply.empty()) {
    const std::size_t end = reply.find('\n');
    std::string_view line = reply.substr(0, end);
    reply = end == std::string_view::npos ? std::string_view{} : reply.substr(end + 1);
    const std::size_t eq = line.find('=');
    if (eq == std::string_view::npos || eq == 0) continue;
    values.emplace(std::string(line.substr(0, eq)), std::string(line.substr(eq + 1)));
  }
  return values;
}

// A backslash that ends the text is kept as it is, and an unknown escape loses only its backslash.
std::string DecodePrintfEscapes(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\' || i + 1 >= text.size()) {
      out.push_back(text[i]);
      continue;
    }
    const char next = text[++i];
    switch (next) {
      case 'n':
        out.push_back('\n');
        break;
      case 'r':
        out.push_back('\r');
        break;
      case 't':
        out.push_back('\t');
        break;
      case 'e':
        out.push_back('\033');
        break;
      case 'x':
        // `i` is at the 'x' and both digits must lie inside the text: in "\x41" it is 1, 1 + 2 < 4
        // holds, and the byte 0x41 is added. When digits are missing or not hex, "\x" is put out
        // literally and what follows is read as ordinary text.
        if (const auto byte = i + 2 < text.size() ? platform::ParseHexBytes(text.substr(i + 1, 2)) : std::nullopt) {
          out.push_back(static_cast<char>((*byte)[0]));
          i += 2;
        } else {
          out += "\\x";
        }
        break;
      default:
        out.push_back(next);  // \\ and \" stand for themselves
        break;
    }
  }
  return out;
}

std::string HexText(std::string_view bytes) {
  return platform::LowerHex(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

}  // namespace tessaly::wifi
