#pragma once
// Window mailboxes: a top-level window that takes posted commands listens on
// a Unix socket in run/ named after its title. "Find a window by title" is a
// connect, "post a command" is one short message on a connection. The socket
// name is a hash of the title, so no title can reach outside run/ or make a
// path too long for a socket.
#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/socket_listener.h"

namespace tessaly::platform {

// The window command message and its two parameters, as posted.
inline constexpr std::uint32_t kWindowCommandMessage = 0x0111;
inline constexpr std::size_t kWindowMessageSize = 12;  // u32 message, u32 command, u32 parameter

std::filesystem::path MailboxPath(const std::filesystem::path& runFolder, std::string_view title);

// True when a window with that title listens.
bool MailboxExists(const std::filesystem::path& mailbox);
// Sends one command; false when no window listens there.
bool PostToMailbox(const std::filesystem::path& mailbox, std::uint32_t command, std::uint32_t parameter = 0);

struct MailboxOwner {
  std::filesystem::path mailbox;
  pid_t pid = -1;
};
// Every live mailbox in the folder with the process that listens on it, in
// name order.
std::vector<MailboxOwner> ListMailboxes(const std::filesystem::path& runFolder);

// The listening side: each posted command is handed to `onCommand` on the
// listener's thread; malformed or empty connections are ignored.
class MailboxListener {
 public:
  using OnCommand = std::function<void(std::uint32_t command, std::uint32_t parameter)>;
  bool Start(const std::filesystem::path& mailbox, OnCommand onCommand);
  void Stop() { listener_.Stop(); }

 private:
  UnixSocketListener listener_;
  OnCommand onCommand_;
};

}  // namespace tessaly::platform
