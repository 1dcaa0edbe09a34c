/*
 * Looks up interface texts in a chosen language and returns them as QString. Text searches the
 * small table below, Str goes to the string table, and TemplateTexts reads one dialog template
 * that its constructor looks up once.
 */
#include "resources/ui/ui_texts.h"

namespace tessaly::ui {
namespace {

struct Entry {
  UiText id;
  const char* english;
  const char* chinese;  // UTF-8
};

// The English texts are the dialogs' own, spelling included.
constexpr Entry kTexts[] = {
    {UiText::kOk, "OK", "確定"},
    {UiText::kHelp, "Help", "說明"},
    {UiText::kHelpMissing, "The help document cannot be opened:\n%1", "無法開啟說明文件:\n%1"},
    {UiText::kNoTrayHost,
     "No system tray is available on this desktop; the configuration window is opened instead, and closing "
     "it ends the utility.",
     "此桌面沒有系統匣；改為開啟設定視窗，關閉它即結束公用程式。"},
};

}  // namespace

QString Text(UiText id, resources::Language language) {
  // Entries are matched by id, not by position, so the table need not follow the enum's order.
  for (const Entry& entry : kTexts) {
    if (entry.id == id) {
      return QString::fromUtf8(language == resources::Language::TraditionalChinese ? entry.chinese : entry.english);
    }
  }
  return {};
}

// Only a pointer is kept, so the template must outlive this object. It may be null, hence the test
// in each reader.
TemplateTexts::TemplateTexts(int dialogId, resources::Language language)
    : template_(resources::FindDialogTemplate(dialogId)), language_(language) {}

QString TemplateTexts::Caption() const {
  return template_ ? QString::fromStdString(template_->caption.Text(language_)) : QString();
}

QString TemplateTexts::At(std::size_t index) const {
  if (!template_ || index >= template_->controls.size()) return {};
  return QString::fromStdString(template_->controls[index].Text(language_));
}

// The first match wins; later controls sharing the id are reached through At.
QString TemplateTexts::Of(int controlId) const {
  if (!template_) return {};
  for (const resources::DialogText& control : template_->controls) {
    if (control.control == controlId) return QString::fromStdString(control.Text(language_));
  }
  return {};
}

QString TemplateTexts::LabelBefore(int controlId) const {
  if (!template_) return {};
  // Starts at 1 because the first control has no predecessor. A match at index 3 returns the text
  // at index 2.
  for (std::size_t i = 1; i < template_->controls.size(); ++i) {
    if (template_->controls[i].control == controlId) return At(i - 1);
  }
  return {};
}

QString Str(resources::StringId stringId, resources::Language language) {
  return QString::fromStdString(resources::LoadString(stringId, language));
}

}  // namespace tessaly::ui
