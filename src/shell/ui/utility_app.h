#pragma once
// The application object: the start-up rules (single copy, "-S", help
// document), then the core and the hidden tray window, run until Exit.
#include <string>
#include <vector>

namespace tessaly::ui {

class CUtilityApp {
 public:
  // argv[1..] of the process.
  explicit CUtilityApp(std::vector<std::string> arguments) : arguments_(std::move(arguments)) {}

  // Needs a QApplication. The process's exit code.
  int Run();

 private:
  std::vector<std::string> arguments_;
};

// The text printed for --help.
std::string UsageText();

}  // namespace tessaly::ui
