// Posts one command to a running utility's window, as the tray menu or the
// installer would, for the whole-machine checks:
//   post_window_command COMMAND [TITLE]
//   post_window_command --listening [TITLE]   only asks whether it listens
// TITLE defaults to the utility's main window. Exit status: 0 posted (or
// listening), 1 no window with that title listens, 2 bad arguments.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "platform/system_root.h"
#include "platform/window_mailbox.h"
#include "shell/posted_commands.h"

namespace {

std::optional<std::uint32_t> ParseCommand(const char* text) {
  if (text[0] < '0' || text[0] > '9') return std::nullopt;
  char* end = nullptr;
  errno = 0;
  const unsigned long command = std::strtoul(text, &end, 10);
  if (errno != 0 || *end != '\0' || command > UINT32_MAX) return std::nullopt;
  return static_cast<std::uint32_t>(command);
}

}  // namespace

int main(int argc, char** argv) {
  using namespace tessaly;
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "Usage: post_window_command COMMAND|--listening [TITLE]\n");
    return 2;
  }
  const std::string title = argc == 3 ? argv[2] : std::string(shell::kMainWindowTitle);
  const auto mailbox = platform::MailboxPath(platform::RunFolder(), title);
  if (std::string(argv[1]) == "--listening") return platform::MailboxExists(mailbox) ? 0 : 1;
  const std::optional<std::uint32_t> command = ParseCommand(argv[1]);
  if (!command) {
    std::fprintf(stderr, "post_window_command: '%s' is not a command number\n", argv[1]);
    return 2;
  }
  if (!platform::PostToMailbox(mailbox, *command)) {
    std::fprintf(stderr, "post_window_command: no window '%s' listens at %s\n", title.c_str(),
                 mailbox.string().c_str());
    return 1;
  }
  return 0;
}
