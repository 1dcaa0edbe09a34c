/*
 * Lowers the text in place first when asked, so the character rule and the byte limit both judge
 * what the field will really hold.
 */
#include "platform/ui/entry_validator.h"

namespace tessaly::ui {

QValidator::State EntryValidator::validate(QString& input, int& /*position*/) const {
  if (lowerCase_) input = input.toLower();
  if (rule_ != nullptr) {
    for (const char32_t character : input.toUcs4()) {
      if (!rule_(character)) return Invalid;
    }
  }
  return static_cast<std::size_t>(input.toUtf8().size()) <= maxBytes_ ? Acceptable : Invalid;
}

}  // namespace tessaly::ui
