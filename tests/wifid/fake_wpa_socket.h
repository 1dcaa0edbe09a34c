/*
 * One server thread reads datagrams, records each command, looks up its reply and sends it to the
 * sender's address. The test's thread fills the tables and reads the records through the public
 * methods, and one mutex guards all that both threads touch. Answers should be set before the
 * client asks, since a command that finds no reply is only recorded.
 */
#pragma once
// A stand-in for wpa_supplicant's control socket: a Unix datagram socket on
// its own thread that answers each command from a table (exact, or by its
// start), may send an event message before the answer, and stays silent for
// commands it does not know. Clients that ATTACH get the events Event sends.
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/socket_listener.h"
#include "platform/unique_fd.h"

namespace tessaly::wifi::testing {

class FakeWpaSocket {
 public:
  // The socket is bound before the thread starts, so a client may send as soon as the constructor
  // returns; the datagram waits in the socket until Serve reads it.
  explicit FakeWpaSocket(std::string path) : path_(std::move(path)) {
    sockaddr_un address;
    platform::FillUnixAddress(path_, address);
    fd_ = platform::UniqueFd(::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    ::bind(fd_.get(), reinterpret_cast<const sockaddr*>(&address), sizeof(address));
    thread_ = std::thread([this] { Serve(); });
  }
  // Serve blocks in recvfrom without a timeout, so it has to be woken. The join comes before the
  // members go, because the thread uses the socket, the mutex and the tables.
  ~FakeWpaSocket() {
    // An empty datagram from ourselves ends the loop.
    const platform::UniqueFd self(::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    sockaddr_un address;
    platform::FillUnixAddress(path_, address);
    ::sendto(self.get(), "", 0, 0, reinterpret_cast<const sockaddr*>(&address), sizeof(address));
    thread_.join();
    ::unlink(path_.c_str());
  }

  // A later call for the same command replaces the earlier reply. `eventFirst` goes out as a
  // datagram of its own ahead of the reply; when empty, none is sent.
  void Answer(const std::string& command, const std::string& reply, const std::string& eventFirst = "") {
    std::lock_guard<std::mutex> lock(mutex_);
    replies_[command] = {reply, eventFirst};
  }
  // Answers every command starting with `prefix` that has no exact answer.
  void AnswerStart(const std::string& prefix, const std::string& reply) {
    std::lock_guard<std::mutex> lock(mutex_);
    startReplies_[prefix] = reply;
  }
  std::vector<std::string> Received() {
    std::lock_guard<std::mutex> lock(mutex_);
    return received_;
  }
  std::size_t CountOf(const std::string& command) {
    std::lock_guard<std::mutex> lock(mutex_);
    return static_cast<std::size_t>(std::count(received_.begin(), received_.end(), command));
  }
  std::size_t AttachedClients() {
    std::lock_guard<std::mutex> lock(mutex_);
    return attached_.size();
  }
  // Sends `message` ("<2>CTRL-EVENT-CONNECTED ...") to every attached client.
  void Event(const std::string& message) {
    // The lock keeps the list of clients still while it is walked, as the server thread changes it
    // on ATTACH and DETACH.
    std::lock_guard<std::mutex> lock(mutex_);
    for (const auto& [to, size] : attached_) {
      ::sendto(fd_.get(), message.data(), message.size(), 0, reinterpret_cast<const sockaddr*>(&to), size);
    }
  }

 private:
  void Serve() {
    char buffer[4096];
    for (;;) {
      sockaddr_un from{};
      socklen_t fromSize = sizeof(from);
      const ssize_t got =
          ::recvfrom(fd_.get(), buffer, sizeof(buffer), 0, reinterpret_cast<sockaddr*>(&from), &fromSize);
      // The destructor's empty datagram arrives as 0 bytes, a failed read as -1; both end the
      // thread.
      if (got <= 0) return;
      const std::string command(buffer, static_cast<std::size_t>(got));
      std::pair<std::string, std::string> reply;
      bool known = false;
      {
        std::lock_guard<std::mutex> lock(mutex_);
        received_.push_back(command);
        // Done before the lookup, so a client is attached even when a test has set its own reply
        // to ATTACH.
        Monitor(command, from, fromSize);
        const auto it = replies_.find(command);
        known = it != replies_.end();
        if (known) reply = it->second;
        // Prefixes are tried in sorted order and the first match stays: with "BSS" and "BSS NEXT-"
        // both set, "BSS NEXT-3" gets the reply of "BSS".
        for (const auto& [prefix, text] : startReplies_) {
          if (!known && command.rfind(prefix, 0) == 0) {
            known = true;
            reply = {text, ""};
          }
        }
        if (!known && (command == "ATTACH" || command == "DETACH")) {
          known = true;
          reply = {"OK\n", ""};
        }
      }
      // The reply was copied under the lock, so the sends below run without it.
      if (!known) continue;
      const auto* to = reinterpret_cast<const sockaddr*>(&from);
      if (!reply.second.empty()) ::sendto(fd_.get(), reply.second.data(), reply.second.size(), 0, to, fromSize);
      ::sendto(fd_.get(), reply.first.data(), reply.first.size(), 0, to, fromSize);
    }
  }

  // With mutex_ held.
  void Monitor(const std::string& command, const sockaddr_un& from, socklen_t fromSize) {
    // Sizes are compared first, so memcmp looks only at bytes that both addresses have.
    const auto same = [&](const std::pair<sockaddr_un, socklen_t>& client) {
      return client.second == fromSize && std::memcmp(&client.first, &from, fromSize) == 0;
    };
    if (command == "ATTACH") attached_.emplace_back(from, fromSize);
    // Removes each entry of this address, so one DETACH also undoes a repeated ATTACH.
    if (command == "DETACH") attached_.erase(std::remove_if(attached_.begin(), attached_.end(), same), attached_.end());
  }

  std::string path_;
  platform::UniqueFd fd_;
  std::mutex mutex_;
  std::map<std::string, std::pair<std::string, std::string>> replies_;
  std::map<std::string, std::string> startReplies_;
  std::vector<std::pair<sockaddr_un, socklen_t>> attached_;
  std::vector<std::string> received_;
  std::thread thread_;
};

}  // namespace tessaly::wifi::testing
