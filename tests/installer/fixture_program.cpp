// Stands in for the programs the installer library starts (the supplicant's
// installers, msiexec, setup programs) and for a utility window:
//   <any name> ARGS...          appends "name ARGS..." to $TESSALY_ROOT/started.log
//   <any name> --window TITLE QUIT
//                               listens on the window's mailbox, prints each
//                               command it gets, ends on the QUIT command
#include <unistd.h>

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <string>

#include "platform/system_root.h"
#include "platform/window_mailbox.h"

int main(int argc, char** argv) {
  using namespace tessaly::platform;
  const std::string self = argv[0];
  const std::string name = self.substr(self.find_last_of('/') + 1);
  if (argc == 4 && std::string(argv[1]) == "--window") {
    const auto quit = static_cast<std::uint32_t>(std::atoi(argv[3]));
    std::mutex mutex;
    std::condition_variable ended;
    bool done = false;
    MailboxListener listener;
    const bool started = listener.Start(MailboxPath(RunFolder(), argv[2]), [&](std::uint32_t command, std::uint32_t) {
      std::printf("COMMAND %u\n", command);
      std::fflush(stdout);
      if (command != quit) return;
      std::lock_guard lock(mutex);
      done = true;
      ended.notify_all();
    });
    if (!started) return 1;
    std::printf("READY %d\n", static_cast<int>(::getpid()));
    std::fflush(stdout);
    std::unique_lock lock(mutex);
    ended.wait(lock, [&] { return done; });
    lock.unlock();
    listener.Stop();
    return 0;
  }
  std::ofstream log(SystemRoot() / "started.log", std::ios::app);
  log << name;
  for (int i = 1; i < argc; ++i) log << ' ' << argv[i];
  log << '\n';
  return 0;
}
