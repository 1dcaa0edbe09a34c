/*
 * Holds the start and stop steps around a serving card. A missing run folder is reported to the
 * caller as failure, while a missing driver key only produces a warning. StopSignals has to be
 * built before other threads start, because threads inherit the signal mask of their creator.
 */
#include "cardside/card_program.h"

#include <pthread.h>

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "platform/machine_state.h"
#include "platform/system_root.h"

namespace tessaly::cardside {

StopSignals::StopSignals() {
  sigemptyset(&signals_);
  sigaddset(&signals_, SIGTERM);
  sigaddset(&signals_, SIGINT);
  pthread_sigmask(SIG_BLOCK, &signals_, nullptr);
  std::signal(SIGPIPE, SIG_IGN);
}

void StopSignals::Wait() {
  int received = 0;
  // sigwait returns an error number when it fails, so the wait is simply repeated.
  while (sigwait(&signals_, &received) != 0) {
  }
}

bool MakeRunFolder(const char* program) {
  std::error_code ec;
  std::filesystem::create_directories(platform::CardSocketFolder(), ec);
  // Judged by the error code, since create_directories also returns false when the folder already
  // exists.
  if (!ec) return true;
  std::fprintf(stderr, "%s: cannot create %s: %s\n", program, platform::CardSocketFolder().c_str(),
               ec.message().c_str());
  return false;
}

void InstallDriverKeyOrWarn(const char* program,
                            const std::function<bool(platform::Registry& registry, std::string& error)>& install) {
  const auto registry = platform::OpenSystemRegistry();
  if (!registry) {
    std::fprintf(stderr, "%s: warning: the registry cannot be opened; no driver key\n", program);
    return;
  }
  std::string error;
  if (!install(*registry, error)) std::fprintf(stderr, "%s: warning: %s\n", program, error.c_str());
}

void AnnounceDevice(const std::string& devicePath) {
  std::printf("device %s\n", devicePath.c_str());
  // Stdout into a pipe is buffered, so without the flush a waiting reader would not see the line
  // yet.
  std::fflush(stdout);
}

}  // namespace tessaly::cardside
