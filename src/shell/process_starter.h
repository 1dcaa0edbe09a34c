#pragma once
// Starting another program. Always a program path and an argument vector,
// never a command line handed to a shell, so no argument can turn into a
// second command.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace tessaly::shell {

class ProcessStarter {
 public:
  virtual ~ProcessStarter() = default;
  // Starts `program` with `arguments` (arguments[0] is the name the program
  // sees as its own) and does not wait for it. The process id, or nullopt
  // when it could not be started.
  virtual std::optional<int> Start(const std::filesystem::path& program, const std::vector<std::string>& arguments) = 0;
};

// posix_spawn with the caller's environment. The child is not waited for:
// the callers start a program and then end.
class PosixProcessStarter final : public ProcessStarter {
 public:
  std::optional<int> Start(const std::filesystem::path& program, const std::vector<std::string>& arguments) override;
};

}  // namespace tessaly::shell
