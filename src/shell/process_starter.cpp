/*
 * Starts a program through posix_spawn and hands back its process id without waiting for it.
 */
#include "shell/process_starter.h"

#include <spawn.h>
#include <sys/types.h>

extern char** environ;

namespace tessaly::shell {

std::optional<int> PosixProcessStarter::Start(const std::filesystem::path& program,
                                              const std::vector<std::string>& arguments) {
  // An empty path is refused before a spawn is tried.
  if (program.empty()) return std::nullopt;
  const std::string path = program.string();

  // posix_spawn wants a NULL-terminated vector of mutable pointers; the
  // strings themselves are not written to.
  std::vector<char*> argv;
  // Two extra slots: one for the path standing in as argv[0] when no arguments are given, one for
  // the closing null.
  argv.reserve(arguments.size() + 2);
  if (arguments.empty()) argv.push_back(const_cast<char*>(path.c_str()));
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);

  pid_t pid = 0;
  // posix_spawn returns an error number, not -1, and does not search PATH.
  if (posix_spawn(&pid, path.c_str(), nullptr, nullptr, argv.data(), environ) != 0) return std::nullopt;
  return static_cast<int>(pid);
}

}  // namespace tessaly::shell
