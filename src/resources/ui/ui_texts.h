#pragma once
// Texts that belong to dialog templates rather than to the string table
// (button captions, dialog captions and labels), in both languages.
#include <QString>
#include <cstddef>

#include "resources/dialog_texts.h"

#include "resources/string_table.h"

namespace tessaly::ui {

// Texts of the sheet's own buttons and of this program's notices.
enum class UiText {
  kOk,
  kHelp,
  kHelpMissing,  // one %1: the document's path
  kNoTrayHost,
};

QString Text(UiText id, resources::Language language);

// The texts of one dialog template.
class TemplateTexts {
 public:
  TemplateTexts(int dialogId, resources::Language language);
  QString Caption() const;
  // The text of control `index` in template order; empty past the end.
  QString At(std::size_t index) const;
  // The text of the control with id `controlId`.
  QString Of(int controlId) const;
  // The unaddressed label just before control `controlId` (its caption).
  QString LabelBefore(int controlId) const;

 private:
  const resources::DialogTemplate* template_;
  resources::Language language_;
};

// A string-table text as a QString.
QString Str(resources::StringId stringId, resources::Language language);

}  // namespace tessaly::ui
