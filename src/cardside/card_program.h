#pragma once
// What every program that serves a card does around its card: makes the run
// folder, installs its driver key, says where it serves, and runs until
// SIGTERM or SIGINT.
#include <csignal>
#include <functional>
#include <string>

#include "platform/registry.h"

namespace tessaly::cardside {

// The signals that stop a card. Blocks them for this thread and every
// thread started after (so only Wait takes them), and ignores SIGPIPE: a
// client gone mid-reply is no reason to stop. Make it before any thread.
class StopSignals {
 public:
  StopSignals();
  // Returns once SIGTERM or SIGINT arrived.
  void Wait();

 private:
  sigset_t signals_;
};

// Creates the folder the cards' sockets live in ($TESSALY_ROOT/run, or
// /run/tessaly when installed); false, saying why on stderr as `program`.
bool MakeRunFolder(const char* program);

// Installs the driver key with `install`; a registry that cannot be opened
// or refuses is only warned about on stderr: the card serves all the same.
void InstallDriverKeyOrWarn(const char* program,
                            const std::function<bool(platform::Registry& registry, std::string& error)>& install);

// "device PATH" on stdout, the line that says the card serves.
void AnnounceDevice(const std::string& devicePath);

}  // namespace tessaly::cardside
