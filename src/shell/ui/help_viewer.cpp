#include "shell/ui/help_viewer.h"

#include <QDesktopServices>
#include <QUrl>
#include <system_error>

namespace tessaly::ui {

bool DesktopHelpViewer::Open(const std::filesystem::path& document) {
  std::error_code error;
  if (document.empty() || !std::filesystem::is_regular_file(document, error)) return false;
  // A file URL: the path is never handed to a shell.
  return QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(document.string())));
}

}  // namespace tessaly::ui
