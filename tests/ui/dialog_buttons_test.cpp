// The OK and Cancel row the dialogs share: its ids and texts, OK the only
// default button, the two last in the tab order (OK first), right-aligned
// after a stretch, and Cancel closing the dialog as rejected.
#include <gtest/gtest.h>

#include <QLayout>
#include <QPushButton>
#include <functional>
#include <memory>
#include <vector>

#include "dot1x/ui/dot1x_sheet_dlg.h"
#include "dot1x/ui/select_cert_dlg.h"
#include "editor/ui/auth_secu_dlg.h"
#include "editor/ui/auth_secu_page_widget.h"
#include "editor/ui/profile_sheet.h"
#include "platform/data_protection.h"
#include "platform/registry.h"
#include "sitesurvey/ui/hidden_ssid_dlg.h"
#include "support/test_root.h"
#include "ui/ui_fakes.h"

namespace tessaly::ui {
namespace {

using testing::Control;
using Language = resources::Language;

// What the dialogs are made with.
class DialogParts {
 public:
  // Declared before protection, whose key file path is built from it.
  tessaly::testing::TestRoot root;
  std::unique_ptr<platform::Registry> registry = platform::OpenSystemRegistry();
  platform::DataProtection protection{root / "protect.key"};
  driver::CardState card;
  testing::RecordingPrompts prompts;
  // Rejects any dialog run through it at once, so a nested dialog cannot leave the test waiting
  // for a user.
  testing::ScriptedRunner runner{[](QDialog& dialog) { dialog.reject(); }};
};

// One dialog under test. The ids are kept per case because the dialogs do not share one numbering,
// and make takes the parts by reference so that they stay owned by the caller.
struct ButtonRowCase {
  const char* name;
  std::function<std::unique_ptr<QDialog>(DialogParts&, Language)> make;
  int okId;
  int cancelId;
};

// The list is built on the first call and lives until the program ends, so the returned reference
// stays valid.
const std::vector<ButtonRowCase>& Cases() {
  static const std::vector<ButtonRowCase> cases = {
      {.name = "certificate selection",
       .make = [](DialogParts&, Language language) -> std::unique_ptr<QDialog> {
         // No certificates and no earlier selection: the button row must be complete even when
         // there is nothing to choose.
         return std::make_unique<CSelectCertDlg>(std::vector<dot1x::CertDescription>{}, std::nullopt, language);
       },
       .okId = select_cert_ids::kOk,
       .cancelId = select_cert_ids::kCancel},
      {.name = "hidden SSID",
       .make = [](DialogParts& parts, Language language) -> std::unique_ptr<QDialog> {
         return std::make_unique<CHiddenSsidDlg>(parts.prompts, language);
       },
       .okId = hidden_ssid_ids::kOk,
       .cancelId = hidden_ssid_ids::kCancel},
      {.name = "802.1X sheet",
       .make = [](DialogParts& parts, Language language) -> std::unique_ptr<QDialog> {
         return std::make_unique<C8021xSheet>("802.1x Setting", dot1x::SheetMode::Wpa, dot1x::Dot1xSettings{},
                                              parts.runner, parts.prompts, language);
       },
       .okId = 1,
       .cancelId = 2},
      {.name = "security dialog",
       .make = [](DialogParts& parts, Language language) -> std::unique_ptr<QDialog> {
         return std::make_unique<CAuthSecuDlg>(editor::SecurityDialogStart{.networkName = "Lobby"}, editor::CcxFlags{},
                                               editor::SecurityEnvironment{true, 8}, parts.runner, parts.prompts,
                                               language);
       },
       .okId = editor::secu_ids::kOk,
       .cancelId = editor::secu_ids::kCancel},
      {.name = "profile editor",
       .make = [](DialogParts& parts, Language language) -> std::unique_ptr<QDialog> {
         return std::make_unique<CProfileSheet>(
             ProfileSheetServices{*parts.registry, parts.protection, parts.card, parts.prompts, language,
                                  AuthSecuPageFactory({}, parts.runner, parts.prompts, language)},
             resources::str::kAddProfileCaption);
       },
       .okId = 1,
       .cancelId = kSheetCancelButton},
  };
  return cases;
}

// The controls a Tab press visits, in order.
std::vector<QWidget*> TabOrder(QDialog& dialog) {
  // The focus chain is a ring through the dialog itself, so the walk starts after the dialog and
  // ends on coming back to it.
  std::vector<QWidget*> order;
  for (QWidget* widget = dialog.nextInFocusChain(); widget != &dialog; widget = widget->nextInFocusChain()) {
    // The bit test also accepts Qt::StrongFocus, which includes TabFocus, and drops controls that
    // take focus by click only. isVisibleTo leaves out controls on hidden tab pages. Disabled
    // controls are not filtered out.
    if ((widget->focusPolicy() & Qt::TabFocus) != 0 && widget->isVisibleTo(&dialog)) order.push_back(widget);
  }
  return order;
}

// The layout below `layout` that holds `widget` itself.
QLayout* LayoutHolding(QLayout* layout, QWidget* widget) {
  // Reached for items that are widgets or spacers, since their layout() is null; the recursion
  // relies on this check.
  if (layout == nullptr) return nullptr;
  // indexOf looks only at the layout's own items, so the result is the innermost layout around the
  // widget and not an outer one that merely contains it.
  if (layout->indexOf(widget) >= 0) return layout;
  for (int i = 0; i < layout->count(); ++i) {
    if (QLayout* found = LayoutHolding(layout->itemAt(i)->layout(), widget)) return found;
  }
  return nullptr;
}

TEST(DialogButtons, OkAndCancelRowIsTheSameInEveryDialog) {
  struct LanguageTexts {
    Language language;
    QString ok;
    QString cancel;
  };
  const LanguageTexts languages[] = {{Language::English, "OK", "Cancel"},
                                     {Language::TraditionalChinese, "確定", "取消"}};
  for (const ButtonRowCase& c : Cases()) {
    for (const LanguageTexts& texts : languages) {
      SCOPED_TRACE(std::string(c.name) + " / " + texts.ok.toStdString());
      // Made anew for each dialog and language, and declared before the dialog so that the dialog
      // is destroyed first and never outlives the parts it was given.
      DialogParts parts;
      const std::unique_ptr<QDialog> dialog = c.make(parts, texts.language);
      // Showing the dialog applies its layout, which the x() comparison needs, and makes the final
      // isVisible() check meaningful.
      dialog->show();
      auto* ok = Control<QPushButton>(*dialog, c.okId);
      auto* cancel = Control<QPushButton>(*dialog, c.cancelId);
      ASSERT_NE(ok, nullptr);
      ASSERT_NE(cancel, nullptr);
      EXPECT_EQ(ok->text(), texts.ok);
      EXPECT_EQ(cancel->text(), texts.cancel);

      EXPECT_TRUE(ok->isDefault());
      // findChildren searches the whole widget tree, so buttons inside the dialog's pages are
      // checked too.
      for (QPushButton* button : dialog->findChildren<QPushButton*>()) {
        if (button != ok) {
          EXPECT_FALSE(button->isDefault()) << button->objectName().toStdString();
        }
      }

      const std::vector<QWidget*> order = TabOrder(*dialog);
      // Guards the unsigned size() - 2 in the next check, which would wrap round for a shorter
      // list.
      ASSERT_GE(order.size(), 2u);
      EXPECT_EQ(order[order.size() - 2], ok);
      EXPECT_EQ(order.back(), cancel);

      QLayout* row = LayoutHolding(dialog->layout(), ok);
      ASSERT_NE(row, nullptr);
      // Exactly three items, so nothing may follow Cancel and the stretch pushes both buttons to
      // the right edge.
      ASSERT_EQ(row->count(), 3);
      EXPECT_NE(row->itemAt(0)->spacerItem(), nullptr) << "a stretch before the buttons";
      EXPECT_EQ(row->itemAt(1)->widget(), ok);
      EXPECT_EQ(row->itemAt(2)->widget(), cancel);
      // Both positions are relative to the same parent, because one layout holds both buttons.
      EXPECT_LT(ok->x(), cancel->x());

      // Counts the signal instead of only noting it, so a Cancel that rejected twice would fail as
      // well.
      int rejected = 0;
      QObject::connect(dialog.get(), &QDialog::rejected, [&rejected] { ++rejected; });
      cancel->click();
      EXPECT_EQ(rejected, 1);
      EXPECT_FALSE(dialog->isVisible());
    }
  }
}

}  // namespace
}  // namespace tessaly::ui
