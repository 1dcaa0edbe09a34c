/*
 * Turns a title into a socket path and passes fixed-size messages over that socket. The sending
 * side goes through Connect, so a mailbox counts as live when a connection succeeds, not when its
 * file exists. MailboxExists and ListMailboxes close without sending, which the listener's handler
 * sees as an early end and drops. A successful post means the bytes were sent, not that the
 * command has run.
 */
#include "platform/window_mailbox.h"
#include "platform/unique_fd.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>

#include "platform/byte_order.h"

namespace tessaly::platform {
namespace {

constexpr std::string_view kMailboxPrefix = "win-";
constexpr int kReadTimeoutMs = 2000;

// FNV-1a over the title's bytes: stable across processes and builds.
std::uint64_t TitleHash(std::string_view title) {
  std::uint64_t hash = 1469598103934665603ULL;
  for (const char c : title) {
    // The cast matters where char is signed: a byte such as 0xC3 would otherwise widen with all
    // its upper bits set and change the hash.
    hash ^= static_cast<unsigned char>(c);
    hash *= 1099511628211ULL;
  }
  return hash;
}

// Returns a connected descriptor that the caller must close, or -1, also for a socket file left
// behind with no listener.
int Connect(const std::filesystem::path& mailbox) {
  sockaddr_un address{};
  if (!FillUnixAddress(mailbox.string(), address)) return -1;
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

std::filesystem::path MailboxPath(const std::filesystem::path& runFolder, std::string_view title) {
  char name[32];
  std::snprintf(name, sizeof(name), "%.*s%016llx", static_cast<int>(kMailboxPrefix.size()), kMailboxPrefix.data(),
                static_cast<unsigned long long>(TitleHash(title)));
  return runFolder / name;
}

bool MailboxExists(const std::filesystem::path& mailbox) {
  UniqueFd fd(Connect(mailbox));
  return fd.get() >= 0;
}

bool PostToMailbox(const std::filesystem::path& mailbox, std::uint32_t command, std::uint32_t parameter) {
  UniqueFd fd(Connect(mailbox));
  if (fd.get() < 0) return false;
  std::array<std::uint8_t, kWindowMessageSize> message{};
  WriteU32Le(message, 0, kWindowCommandMessage);
  WriteU32Le(message, 4, command);
  WriteU32Le(message, 8, parameter);
  std::size_t put = 0;
  while (put < message.size()) {
    // MSG_NOSIGNAL makes a listener that hung up an error return; a plain send would raise
    // SIGPIPE, which by default ends the process.
    const ssize_t n = ::send(fd.get(), message.data() + put, message.size() - put, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    put += static_cast<std::size_t>(n);
  }
  return true;
}

std::vector<MailboxOwner> ListMailboxes(const std::filesystem::path& runFolder) {
  std::vector<MailboxOwner> owners;
  std::error_code ec;
  std::filesystem::directory_iterator it(runFolder, ec);
  // A folder that is missing or cannot be read gives an empty list, not an exception.
  if (ec) return owners;
  for (const auto end = std::filesystem::directory_iterator(); it != end; it.increment(ec)) {
    if (ec) break;
    if (!it->path().filename().string().starts_with(kMailboxPrefix)) continue;
    UniqueFd fd(Connect(it->path()));
    if (fd.get() < 0) continue;
    ucred credentials{};
    socklen_t size = sizeof(credentials);
    // On the connecting side these are the credentials of the process that called listen, taken at
    // that time.
    if (::getsockopt(fd.get(), SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0) continue;
    owners.push_back({it->path(), credentials.pid});
  }
  std::sort(owners.begin(), owners.end(),
            [](const MailboxOwner& a, const MailboxOwner& b) { return a.mailbox < b.mailbox; });
  return owners;
}

bool MailboxListener::Start(const std::filesystem::path& mailbox, OnCommand onCommand) {
  if (!onCommand) return false;
  // Stored before the listener starts, because the handler calls it from the listener's thread.
  // The handler captures `this`, so the object must stay in place while it listens.
  onCommand_ = std::move(onCommand);
  std::error_code ec;
  std::filesystem::create_directories(mailbox.parent_path(), ec);
  const auto result = listener_.Start(mailbox.string(), [this](int client, int stopFd) {
    std::array<std::uint8_t, kWindowMessageSize> message{};
    std::size_t got = 0;
    while (got < message.size()) {
      pollfd fds[2] = {{client, POLLIN, 0}, {stopFd, POLLIN, 0}};
      // The timeout applies to each wait, not to the whole message. A readable stopFd ends the
      // handler too, even halfway through a message.
      if (::poll(fds, 2, kReadTimeoutMs) <= 0 || fds[1].revents != 0) return;
      const ssize_t n = ::recv(client, message.data() + got, message.size() - got, 0);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return;  // a probe that only looked for the window
      got += static_cast<std::size_t>(n);
    }
    if (ReadU32Le(message, 0) != kWindowCommandMessage) return;
    onCommand_(ReadU32Le(message, 4), ReadU32Le(message, 8));
  });
  return result == UnixSocketListener::StartResult::kStarted;
}

}  // namespace tessaly::platform
