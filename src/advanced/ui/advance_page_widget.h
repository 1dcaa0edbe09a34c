/*
 * Ties the Qt window to the page logic: user actions go from the widgets to CAdvancePage, which
 * answers through the AdvancedPageView methods. Calls that concern a single plain control are
 * forwarded to `controls_`, while lists, the picture and messages are handled by the window
 * itself.
 */
#pragma once
// The "Advanced" page window over CAdvancePage: drop-down lists, check
// boxes, the two number fields, the radio picture and switch, Apply.
#include <memory>

#include "advanced/advance_page.h"
#include "platform/ui/prompt_service.h"
#include "platform/ui/qt_control_view.h"
#include "platform/ui/sheet_page.h"

namespace tessaly::ui {

// The view is inherited privately, so outside code cannot change controls through this class and
// goes through Logic() instead.
class AdvancePageWidget final : public SheetPage, private advanced::AdvancedPageView {
 public:
  // `prompts` and the members of `card` are references, so what they refer to must outlive the
  // page.
  struct Services {
    advanced::CardAccess card;
    PromptService& prompts;
    resources::Language language;
    std::function<void()> reapplyConfiguration;
    std::function<void()> requestScan;
  };

  explicit AdvancePageWidget(Services services, QWidget* parent = nullptr);

  QString Caption() const override;
  advanced::CAdvancePage& Logic() { return *logic_; }

 private:
  void BuildControls();
  void Connect();

  // AdvancedPageView
  void SetText(int controlId, const std::string& text) override { controls_.SetText(controlId, text); }
  std::string Text(int controlId) const override { return controls_.Text(controlId); }
  void SetProgress(int controlId, int percent) override { controls_.SetProgress(controlId, percent); }
  void SetVisible(int controlId, bool visible) override { controls_.SetVisible(controlId, visible); }
  void SetEnabled(int controlId, bool enabled) override { controls_.SetEnabled(controlId, enabled); }
  void SetChecked(int controlId, bool checked) override { controls_.SetChecked(controlId, checked); }
  bool IsChecked(int controlId) const override { return controls_.IsChecked(controlId); }
  void SetItems(int listId, const std::vector<std::string>& items) override;
  void SetSelection(int listId, int position) override;
  int Selection(int listId) const override;
  void ShowBitmap(int controlId, int bitmapId) override;
  void ShowMessage(const std::string& text) override;

  PromptService& prompts_;
  resources::Language language_;
  QtControlView controls_;
  // Declared last and therefore destroyed first, while the control view is still there.
  std::unique_ptr<advanced::CAdvancePage> logic_;
};

}  // namespace tessaly::ui
