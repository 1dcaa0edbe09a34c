#pragma once
// A Unix stream socket that accepts connections on its own thread and hands
// each one in turn to a serve function. Shared by the card's device socket
// and the simulated card's control socket, which differ only in what they
// read and write on a connection.
#include <sys/un.h>

#include <functional>
#include <string>
#include <thread>

namespace tessaly::platform {

// Fills a Unix socket address; false for a path that does not fit or holds a
// NUL (it would silently name a different socket).
bool FillUnixAddress(const std::string& path, sockaddr_un& address);

class UnixSocketListener {
 public:
  // Serves one accepted connection (a blocking descriptor, closed by the
  // listener afterwards). `stopFd` becomes readable when Stop is called, so a
  // serve function waiting on a slow client can give up.
  using ServeConnection = std::function<void(int client, int stopFd)>;

  enum class StartResult { kStarted, kBadPath, kLiveServer, kNotASocket, kSystemError };

  UnixSocketListener() = default;
  ~UnixSocketListener();
  UnixSocketListener(const UnixSocketListener&) = delete;
  UnixSocketListener& operator=(const UnixSocketListener&) = delete;

  // Binds the path and starts accepting. A socket file left by a server that
  // died is replaced; one that still answers belongs to a live server and is
  // left alone, as is anything that is not a socket.
  StartResult Start(const std::string& socketPath, ServeConnection serve);
  void Stop();  // wakes and joins the thread, closes the socket, removes its file
  bool Running() const { return thread_.joinable(); }
  // The listening socket, readable while a client waits to be accepted: a
  // serve function keeping a connection open gives way to it.
  int listenFd() const { return listenFd_; }
  const std::string& path() const { return path_; }

 private:
  void Serve();

  std::string path_;
  ServeConnection serve_;
  int listenFd_ = -1;
  int stopFd_[2] = {-1, -1};
  std::thread thread_;
};

}  // namespace tessaly::platform
