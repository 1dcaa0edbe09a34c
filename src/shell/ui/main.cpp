// Tessaly: the wireless LAN card configuration utility.
#include <QApplication>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "shell/ui/utility_app.h"

int main(int argc, char** argv) {
  // Before any display is needed.
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      std::cout << tessaly::ui::UsageText();
      return 0;
    }
  }
  QApplication application(argc, argv);
  // What is left once Qt took its own options (-platform and the like).
  std::vector<std::string> arguments(argv + 1, argv + argc);
  // The tray icon keeps the program alive with no window open.
  QApplication::setQuitOnLastWindowClosed(false);
  return tessaly::ui::CUtilityApp(std::move(arguments)).Run();
}
