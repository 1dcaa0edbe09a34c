#pragma once
// Opening the help document in the user's viewer, behind an interface so
// tests see what would be opened without starting anything.
#include <filesystem>

namespace tessaly::ui {

class HelpViewer {
 public:
  virtual ~HelpViewer() = default;
  // False when the document does not exist or no viewer took it.
  virtual bool Open(const std::filesystem::path& document) = 0;
};

// The desktop's handler for the document's type (xdg-open and friends).
class DesktopHelpViewer final : public HelpViewer {
 public:
  bool Open(const std::filesystem::path& document) override;
};

}  // namespace tessaly::ui
