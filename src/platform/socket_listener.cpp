/*
 * Runs a Unix socket server on one thread: Start prepares the socket and a stop pipe, Serve polls
 * both and hands over one client at a time, and Stop writes to the pipe, joins and cleans up. Stop
 * waits for a serve function in progress, so it must not be called from within one.
 */
#include "platform/socket_listener.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace tessaly::platform {
namespace {

bool Answers(const sockaddr_un& address) {
  const int probe = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (probe < 0) return false;
  const bool live = ::connect(probe, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
  ::close(probe);
  return live;
}

}  // namespace

bool FillUnixAddress(const std::string& path, sockaddr_un& address) {
  std::memset(&address, 0, sizeof(address));
  address.sun_family = AF_UNIX;
  // Leaves room for the closing NUL: with the 108 bytes of sun_path on Linux, 107 characters still
  // fit.
  if (path.empty() || path.size() >= sizeof(address.sun_path)) return false;
  if (path.find('\0') != std::string::npos) return false;
  std::memcpy(address.sun_path, path.data(), path.size());
  return true;
}

UnixSocketListener::~UnixSocketListener() {
  Stop();
}

UnixSocketListener::StartResult UnixSocketListener::Start(const std::string& socketPath, ServeConnection serve) {
  if (thread_.joinable() || !serve) return StartResult::kSystemError;
  sockaddr_un address;
  if (!FillUnixAddress(socketPath, address)) return StartResult::kBadPath;

  struct stat info;
  if (::lstat(socketPath.c_str(), &info) == 0) {
    if (!S_ISSOCK(info.st_mode)) return StartResult::kNotASocket;
    if (Answers(address)) return StartResult::kLiveServer;
    ::unlink(socketPath.c_str());
  }

  // Non-blocking, so a client that gives up between poll and accept cannot
  // hang the thread where Stop would never reach it.
  const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (listener < 0) return StartResult::kSystemError;
  if (::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
    ::close(listener);
    return StartResult::kSystemError;
  }
  // bind has created the socket file by now, so a failure from here on has to remove it as well as
  // close the descriptor.
  if (::listen(listener, 16) != 0 || ::pipe2(stopFd_, O_CLOEXEC) != 0) {
    ::close(listener);
    ::unlink(socketPath.c_str());
    return StartResult::kSystemError;
  }
  path_ = socketPath;
  serve_ = std::move(serve);
  listenFd_ = listener;
  // The thread reads serve_, listenFd_ and stopFd_ without a lock, so they are set before it
  // starts and stay unchanged until Stop has joined it.
  thread_ = std::thread([this] { Serve(); });
  return StartResult::kStarted;
}

void UnixSocketListener::Stop() {
  if (thread_.joinable()) {
    const char wake = 1;
    // Serve never reads this byte, and a serve function must leave it unread too: the pipe then
    // stays readable and the loop ends at its next poll.
    while (::write(stopFd_[1], &wake, 1) < 0 && errno == EINTR) {
    }
    thread_.join();
  }
  // Closed only after the join, so the thread cannot poll a descriptor number that has been
  // reused. The -1 makes a second Stop harmless.
  for (int* fd : {&listenFd_, &stopFd_[0], &stopFd_[1]}) {
    if (*fd >= 0) ::close(*fd);
    *fd = -1;
  }
  if (!path_.empty()) {
    ::unlink(path_.c_str());
    path_.clear();
  }
  serve_ = nullptr;
}

void UnixSocketListener::Serve() {
  for (;;) {
    pollfd fds[2] = {{listenFd_, POLLIN, 0}, {stopFd_[0], POLLIN, 0}};
    const int ready = ::poll(fds, 2, -1);
    if (ready < 0 && errno == EINTR) continue;
    // Checked before the listener, so a stop wins over a client that is already waiting.
    if (ready < 0 || (fds[1].revents & POLLIN)) return;
    if (!(fds[0].revents & POLLIN)) continue;
    const int client = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) continue;  // gone before we took it, or out of descriptors
    serve_(client, stopFd_[0]);
    ::close(client);
  }
}

}  // namespace tessaly::platform
