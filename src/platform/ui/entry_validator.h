#pragma once
// What an entry field lets through: a character rule, an optional change to
// lower case, and a limit counted in UTF-8 bytes, so a field never holds
// more than the fixed field its text ends up in.
#include <QValidator>
#include <cstddef>

namespace tessaly::ui {

class EntryValidator final : public QValidator {
 public:
  using CharacterRule = bool (*)(char32_t);
  // `rule` none: any character.
  EntryValidator(std::size_t maxBytes, CharacterRule rule, bool lowerCase, QObject* parent)
      : QValidator(parent), maxBytes_(maxBytes), rule_(rule), lowerCase_(lowerCase) {}

  State validate(QString& input, int& position) const override;

 private:
  std::size_t maxBytes_;
  CharacterRule rule_;
  bool lowerCase_;
};

}  // namespace tessaly::ui
