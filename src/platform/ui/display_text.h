#pragma once
// Text from the air (an SSID) as a window shows it.
#include <QString>
#include <string>

namespace tessaly::ui {

// UTF-8 text with its control characters shown as replacement characters,
// so that it stays one line.
inline QString OneLineText(const std::string& text) {
  QString shown = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
  for (QChar& c : shown) {
    if (c.unicode() < 0x20 || c.unicode() == 0x7F) c = QChar::ReplacementCharacter;
  }
  return shown;
}

}  // namespace tessaly::ui
