/*
 * Shows the profile list and its buttons, and lends them to CProfilePage as its view and its
 * editor runner. A click goes to a handler of logic_, which calls back through the private
 * interfaces to change rows, show prompts or run a CProfileSheet modally. Rows are addressed by
 * their top-level index in list_, which is the one place where this widget keeps their texts. The
 * controls must exist before logic_ is created, and logic_ must go before they do.
 */
#include "editor/ui/profile_page_widget.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QTabWidget>
#include <QVBoxLayout>

#include "editor/profile_rows.h"
#include "editor/ui/auth_secu_page_widget.h"
#include "platform/ui/widget_builders.h"
#include "resources/ui/icons.h"
#include "resources/ui/ui_texts.h"

namespace tessaly::ui {

namespace {

namespace ids = editor::profile_page_ids;
namespace str = resources::str;

constexpr int kSmallIconSize = 16;
// Header texts in column order. SetTexts and UsualTexts list their entries in the same order, so a
// new or moved column has to change in all three.
constexpr resources::StringId kColumnStrings[editor::kProfileColumnCount] = {
    str::kProfileNameColumn,    str::kSsidColumn,       str::kChannelColumn,
    str::kAuthenticationColumn, str::kEncryptionColumn, str::kNetworkTypeColumn};

// Writes the cells from firstColumn to the last. AppendRow passes 0 to fill the whole row;
// SetRowTexts passes 1, which leaves the name in column 0 as it was.
void SetTexts(QTreeWidgetItem& item, const editor::ProfileRow& row, int firstColumn) {
  const std::string* texts[editor::kProfileColumnCount] = {&row.name,           &row.ssid,       &row.channel,
                                                           &row.authentication, &row.encryption, &row.networkType};
  for (int column = firstColumn; column < editor::kProfileColumnCount; ++column) {
    const QString text = QString::fromStdString(*texts[column]);
    item.setText(column, text);
    item.setToolTip(column, text);  // the whole text of a cut-off cell
  }
}

// What the columns usually show, so that the list is wide enough for it.
std::vector<QStringList> UsualTexts(resources::Language language) {
  const auto text = [](const std::string& value) { return QString::fromStdString(value); };
  QStringList authentications;
  for (std::uint32_t mode = 0; mode <= 7; ++mode)
    authentications << text(editor::AuthenticationText(mode, false, editor::Dot1xMark::None, language));
  QStringList encryptions;
  for (std::uint32_t status : {0u, 1u, 4u, 6u}) encryptions << text(editor::EncryptionText(status, language));
  QStringList networkTypes;
  for (std::uint32_t type : {0u, 1u, 2u}) networkTypes << text(editor::NetworkTypeText(type, language));
  // One list of sample texts per column, in the order of kColumnStrings. A column with several
  // possible texts, such as authentication, gets them all, since their widths differ with the
  // language.
  return {{QStringLiteral("PROF10")},
          {QStringLiteral("Wireless-LAN")},
          {Str(str::kAuto, language), QStringLiteral("14")},
          authentications,
          encryptions,
          networkTypes};
}

}  // namespace

// Fills in the optional parts of the wiring first, because CProfilePage is given wiring_.page and
// the editors later get wiring_.securityPage. A hook supplied by the caller is kept.
ProfilePageWidget::ProfilePageWidget(ProfilePageWiring wiring, QWidget* parent)
    : SheetPage(parent), wiring_(std::move(wiring)) {
  // Activating a profile ends the Site Survey page's following of a network
  // it joined itself; the page is a sibling tab of this one.
  if (!wiring_.page.forgetSurveyTracking) wiring_.page.forgetSurveyTracking = [this] { ForgetSiblingTracking(); };
  if (!wiring_.securityPage) {
    // The lambda copies the availability function but refers to the card, so the system version is
    // read each time an editor opens. Without an availability function the supplicant counts as
    // unavailable.
    wiring_.securityPage = AuthSecuPageFactory(
        [available = wiring_.page.supplicantAvailable, &card = wiring_.page.card] {
          return editor::SecurityEnvironment{available && available(), card.osVersionCode};
        },
        wiring_.dialogs, wiring_.prompts, wiring_.page.language);
  }
  BuildControls();
  // The two interfaces are private bases, so the conversion has to happen here, inside a member;
  // std::make_unique could not convert *this itself.
  editor::ProfileListView& view = *this;
  editor::ProfileEditorRunner& runner = *this;
  logic_ = std::make_unique<editor::CProfilePage>(view, runner, wiring_.page);
  logic_->OnInitPage();
}

ProfilePageWidget::~ProfilePageWidget() {
  logic_.reset();  // its timer stops before the list goes
}

QString ProfilePageWidget::Caption() const {
  return Str(str::kProfilePageCaption, wiring_.page.language);
}

void ProfilePageWidget::BuildControls() {
  const resources::Language language = wiring_.page.language;
  QGroupBox* group = MakeGroup(ids::kGroup);
  group->setTitle(Str(str::kProfileList, language));
  list_ = Named(new QTreeWidget, ids::kList);
  list_->setRootIsDecorated(false);
  list_->setSelectionMode(QAbstractItemView::SingleSelection);
  list_->setSelectionBehavior(QAbstractItemView::SelectRows);
  list_->setAllColumnsShowFocus(true);
  list_->setUniformRowHeights(true);
  list_->setIconSize(QSize(kSmallIconSize, kSmallIconSize));
  list_->setColumnCount(editor::kProfileColumnCount);
  QStringList headers;
  for (resources::StringId id : kColumnStrings) headers << Str(id, language);
  list_->setHeaderLabels(headers);
  list_->header()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  list_->header()->setStretchLastSection(false);
  StyleReportList(*list_);
  columns_ = std::make_unique<ListColumns>(
      *list_,
      [this] {
        // Widths follow the viewport, in whole pixels. At 605 pixels a tenth is 60 by integer
        // division, and a factor of 1.5 would give a 90 pixel column.
        const int tenth = list_->viewport()->width() / 10;
        std::vector<int> widths;
        for (double factor : editor::CProfilePage::kColumnFactors) widths.push_back(static_cast<int>(tenth * factor));
        return widths;
      },
      UsualTexts(language));
  list_->setMinimumWidth(columns_->MinimumListWidth());

  auto* groupLayout = new QVBoxLayout(group);
  groupLayout->addWidget(list_);
  auto* buttons = new QHBoxLayout;
  const std::pair<int, resources::StringId> kButtons[] = {{ids::kAdd, str::kAddButton},
                                                          {ids::kDelete, str::kDeleteButton},
                                                          {ids::kEdit, str::kEditButton},
                                                          {ids::kActivate, str::kActivateButton}};
  buttons->addStretch(1);
  for (const auto& [id, text] : kButtons) buttons->addWidget(MakeButton(id, Str(text, language)));
  groupLayout->addLayout(buttons);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(group);

  // Looks the button up by its control name, so it can run only after the layouts above have made
  // the buttons descendants of this widget. The lambda reads logic_ at the click, which is why
  // connecting before logic_ exists works.
  const auto onClick = [this](int id, void (editor::CProfilePage::*handler)()) {
    connect(findChild<QPushButton*>(ControlName(id)), &QPushButton::clicked, this,
            [this, handler] { (logic_.get()->*handler)(); });
  };
  onClick(ids::kAdd, &editor::CProfilePage::OnAdd);
  onClick(ids::kDelete, &editor::CProfilePage::OnDelete);
  onClick(ids::kEdit, &editor::CProfilePage::OnEdit);
  onClick(ids::kActivate, &editor::CProfilePage::OnActivate);
  connect(list_, &QTreeWidget::itemDoubleClicked, this, [this] { logic_->OnEdit(); });
}

// Climbs from the parent to the nearest enclosing QTabWidget; the direct parent of a tab page is
// the tab widget's inner stack, so one step is not enough. Tabs that are not a SheetPage are
// skipped, and outside a tab widget nothing happens.
void ProfilePageWidget::ForgetSiblingTracking() {
  for (QWidget* widget = parentWidget(); widget; widget = widget->parentWidget()) {
    auto* tabs = qobject_cast<QTabWidget*>(widget);
    if (!tabs) continue;
    for (int i = 0; i < tabs->count(); ++i) {
      auto* page = dynamic_cast<SheetPage*>(tabs->widget(i));
      if (page && page != this) page->ForgetTracking();
    }
    return;
  }
}

void ProfilePageWidget::showEvent(QShowEvent* event) {
  SheetPage::showEvent(event);
  // Columns are fitted on the first show, since the viewport has no dependable width before that.
  // Later shows keep the widths as they are.
  if (!columnsSized_) SizeColumns();
}

void ProfilePageWidget::SizeColumns() {
  columnsSized_ = true;
  columns_->Fit();
}

void ProfilePageWidget::RowsChanged() {
  // Rows added before the first show need no fitting of their own: SizeColumns will cover them.
  if (columnsSized_) columns_->FitIfCut();
}

void ProfilePageWidget::CancelEditors() {
  // Rejecting the sheet ends its modal run, and RunEditor then returns no profile.
  if (editor_) editor_->reject();
}

// Gives null for a row outside the list, which the callers test for before they use the item.
QTreeWidgetItem* ProfilePageWidget::Item(std::size_t row) const {
  return list_->topLevelItem(static_cast<int>(row));
}

void ProfilePageWidget::ClearRows() {
  list_->clear();
}

void ProfilePageWidget::AppendRow(const editor::ProfileRow& row) {
  auto* item = new QTreeWidgetItem(list_);
  SetTexts(*item, row, 0);
  RowsChanged();
}

void ProfilePageWidget::SetRowTexts(std::size_t row, const editor::ProfileRow& texts) {
  if (QTreeWidgetItem* item = Item(row)) SetTexts(*item, texts, 1);
  RowsChanged();
}

void ProfilePageWidget::RemoveRow(std::size_t row) {
  // takeTopLevelItem hands over ownership, so the item must be deleted here. For a row outside the
  // list it returns null, and the delete does nothing.
  delete list_->takeTopLevelItem(static_cast<int>(row));
}

std::size_t ProfilePageWidget::RowCount() const {
  return static_cast<std::size_t>(list_->topLevelItemCount());
}

std::string ProfilePageWidget::RowText(std::size_t row, editor::ProfileColumn column) const {
  const QTreeWidgetItem* item = Item(row);
  return item ? item->text(static_cast<int>(column)).toStdString() : std::string();
}

// The focused row is the tree's current item, not its selection; the two can differ.
std::optional<std::size_t> ProfilePageWidget::FocusedRow() const {
  const QTreeWidgetItem* item = list_->currentItem();
  if (!item) return std::nullopt;
  return static_cast<std::size_t>(list_->indexOfTopLevelItem(const_cast<QTreeWidgetItem*>(item)));
}

void ProfilePageWidget::SelectRow(std::size_t row) {
  if (QTreeWidgetItem* item = Item(row)) {
    // Sets the current item as well as the selection, because FocusedRow reads the current item.
    list_->setCurrentItem(item);
    item->setSelected(true);
    list_->scrollToItem(item);
  }
}

// Keeps the mark on one row at most by clearing the others. A row outside the list clears every
// mark: with three rows, row 3 finds no item, so no icon is set and the last loop empties the
// state of rows 0 to 2.
void ProfilePageWidget::MarkRow(std::size_t row, editor::RowIcon icon) {
  for (int i = 0; i < list_->topLevelItemCount(); ++i) list_->topLevelItem(i)->setIcon(0, QIcon());
  if (QTreeWidgetItem* item = Item(row)) {
    item->setIcon(0, IconById(icon == editor::RowIcon::Connected ? kConnectedIcon : kNotConnectedIcon));
    // The icon's state is readable without looking at pixels.
    item->setData(0, Qt::UserRole, static_cast<int>(icon));
  }
  for (int i = 0; i < list_->topLevelItemCount(); ++i) {
    if (list_->topLevelItem(i) != Item(row)) list_->topLevelItem(i)->setData(0, Qt::UserRole, QVariant());
  }
}

void ProfilePageWidget::SetRowButtonsEnabled(bool enabled) {
  // Add is left out because it needs no row to work on.
  for (int id : {ids::kDelete, ids::kEdit, ids::kActivate}) {
    if (auto* button = findChild<QPushButton*>(ControlName(id))) button->setEnabled(enabled);
  }
}

void ProfilePageWidget::ShowMessage(const std::string& text, editor::MessageIcon icon) {
  wiring_.prompts.ShowMessage(this, text, icon == editor::MessageIcon::Error ? PromptIcon::kError : PromptIcon::kNone);
}

bool ProfilePageWidget::AskOkCancel(const std::string& text) {
  return wiring_.prompts.AskOkCancel(this, text);
}

// Publishes the sheet in editor_ only while it runs, so that OpenEditor and CancelEditors can
// reach it from the nested event loop. The sheet is a local of RunAdd or RunEdit, so the pointer
// must be cleared before returning. After OK, Stored holds the values that were committed, as the
// sheet takes them over just before it accepts.
std::optional<profiles::StationProfile> ProfilePageWidget::RunEditor(CProfileSheet& sheet) {
  editor_ = &sheet;
  const int result = wiring_.dialogs.Run(sheet);
  editor_ = nullptr;
  if (result != QDialog::Accepted) return std::nullopt;
  return sheet.Stored();
}

std::optional<profiles::StationProfile> ProfilePageWidget::RunAdd(const std::string& name,
                                                                  const editor::AddProfileStart& start) {
  // Each run builds a fresh sheet, which makes its own security page through the factory. StartAdd
  // must fill the pages before the modal run begins.
  CProfileSheet sheet(ProfileSheetServices{wiring_.page.registry, wiring_.page.protection, wiring_.page.card,
                                           wiring_.prompts, wiring_.page.language, wiring_.securityPage},
                      str::kAddProfileCaption, this);
  sheet.StartAdd(name, start);
  return RunEditor(sheet);
}

std::optional<profiles::StationProfile> ProfilePageWidget::RunEdit(const std::string& name) {
  CProfileSheet sheet(ProfileSheetServices{wiring_.page.registry, wiring_.page.protection, wiring_.page.card,
                                           wiring_.prompts, wiring_.page.language, wiring_.securityPage},
                      str::kEditProfileCaption, this);
  sheet.StartEdit(name);
  return RunEditor(sheet);
}

}  // namespace tessaly::ui
