#pragma once
// The "Profile" page window over CProfilePage: the list control with its
// six columns and the active profile's icon, the four buttons, and the
// profile editor run modally for Add and Edit.
#include <QGroupBox>
#include <QPushButton>
#include <QTreeWidget>
#include <memory>

#include "editor/profile_page.h"
#include "editor/ui/profile_sheet.h"
#include "platform/ui/prompt_service.h"
#include "platform/ui/report_list.h"
#include "platform/ui/sheet_page.h"

namespace tessaly::ui {

struct ProfilePageWiring {
  editor::ProfilePageServices page;
  PromptService& prompts;
  DialogRunner& dialogs;
  // The editor's security page; empty: AuthSecuPageWidget with the supplicant's
  // availability from `page` and the card's system.
  SecurityPageFactory securityPage;
};

class ProfilePageWidget final : public SheetPage, private editor::ProfileListView, private editor::ProfileEditorRunner {
 public:
  // Icons of the active profile's row: connected, not connected.
  static constexpr int kConnectedIcon = 174;
  static constexpr int kNotConnectedIcon = 185;

  explicit ProfilePageWidget(ProfilePageWiring wiring, QWidget* parent = nullptr);
  ~ProfilePageWidget() override;

  QString Caption() const override;
  void CancelEditors() override;

  editor::CProfilePage& Logic() { return *logic_; }
  // What the Site Survey page calls to turn a network into a profile.
  editor::ProfileAdder& Adder() { return *logic_; }
  // The editor while Add or Edit runs.
  CProfileSheet* OpenEditor() const { return editor_; }
  QTreeWidget& List() const { return *list_; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  // ProfileListView
  void ClearRows() override;
  void AppendRow(const editor::ProfileRow& row) override;
  void SetRowTexts(std::size_t row, const editor::ProfileRow& texts) override;
  void RemoveRow(std::size_t row) override;
  std::size_t RowCount() const override;
  std::string RowText(std::size_t row, editor::ProfileColumn column) const override;
  std::optional<std::size_t> FocusedRow() const override;
  void SelectRow(std::size_t row) override;
  void MarkRow(std::size_t row, editor::RowIcon icon) override;
  void SetRowButtonsEnabled(bool enabled) override;
  void ShowMessage(const std::string& text, editor::MessageIcon icon) override;
  bool AskOkCancel(const std::string& text) override;
  // ProfileEditorRunner
  std::optional<profiles::StationProfile> RunAdd(const std::string& name,
                                                 const editor::AddProfileStart& start) override;
  std::optional<profiles::StationProfile> RunEdit(const std::string& name) override;

  void BuildControls();
  void SizeColumns();
  // Rows were added or rewritten: columns that now cut a text are fitted again.
  void RowsChanged();
  void ForgetSiblingTracking();
  std::optional<profiles::StationProfile> RunEditor(CProfileSheet& sheet);
  QTreeWidgetItem* Item(std::size_t row) const;

  ProfilePageWiring wiring_;
  QTreeWidget* list_ = nullptr;
  std::unique_ptr<ListColumns> columns_;
  CProfileSheet* editor_ = nullptr;
  bool columnsSized_ = false;
  std::unique_ptr<editor::CProfilePage> logic_;
};

}  // namespace tessaly::ui
