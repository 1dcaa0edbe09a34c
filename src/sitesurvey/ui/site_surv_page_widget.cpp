/*
 * Builds the Site Survey page's controls and connects them to a CSiteSurvPage, which makes the
 * decisions. Clicks and item changes go to the logic; it answers through this widget, which serves
 * as its list view, its prompts and its link to the Profile page. The controls must exist before
 * the logic is created, and the logic must be gone before they are destroyed. The index of a row
 * in the list is the index the logic uses.
 */
#include "sitesurvey/ui/site_surv_page_widget.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QList>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "driver/ccx2_control.h"
#include "editor/security_form.h"
#include "platform/ui/display_text.h"
#include "platform/ui/widget_builders.h"
#include "resources/ui/icons.h"
#include "resources/ui/ui_texts.h"
#include "sitesurvey/ui/hidden_ssid_dlg.h"

namespace tessaly::ui {

namespace ids = sitesurvey::survey_ids;

namespace {

constexpr resources::StringId kCaptionString = resources::str::kSiteSurveyPageCaption;
// The image list: the connected card first; the other two are not shown.
constexpr int kConnectedIcon = 173;
constexpr int kIconSize = 16;

// What the columns usually show, so that the list is wide enough for it.
std::vector<QStringList> UsualTexts(resources::Language language) {
  namespace str = resources::str;
  // One list per column, in the order of kColumnHeaders. The BSSID is a placeholder that only
  // supplies the width of a real one.
  return {{QStringLiteral("Wireless-LAN")},
          {QStringLiteral("00-00-00-00-00-00")},
          {QStringLiteral("100%")},
          {QStringLiteral("14")},
          {Str(str::kNone, language), Str(str::kWep, language), QStringLiteral("TKIP;AES")},
          {Str(str::kUnknown, language), QStringLiteral("WPA-PSK;WPA2-PSK")},
          {Str(str::kInfrastructure, language), Str(str::kAdHoc, language)}};
}

}  // namespace

SiteSurvPageWidget::SiteSurvPageWidget(SiteSurveyPageParts parts, SiteSurveyPageHooks hooks, QWidget* parent)
    : SheetPage(parent),
      parts_(std::move(parts)),
      hooks_(std::move(hooks)),
      view_(*this),
      connectedIcon_(IconById(kConnectedIcon)),
      // What the dialog offers is read each time it opens: the supplicant
      // may come and go while the sheet is open.
      securityDialog_(parts_.dialogs, parts_.prompts, parts_.language,
                      SecurityDialogSources{
                          [this] {
                            // A hook that was not set counts as no supplicant.
                            const bool supplicant = hooks_.supplicantAvailable && hooks_.supplicantAvailable();
                            return editor::SecurityEnvironment{supplicant, parts_.card.osVersionCode};
                          },
                          [this] { return driver::ReadCcx2Control(parts_.registry, parts_.card.adapterKeyPath); }}) {
  BuildControls();
  // The logic keeps references to this widget and to members of parts_, so they have to outlive
  // it.
  logic_ = std::make_unique<sitesurvey::CSiteSurvPage>(
      sitesurvey::SurveyPageServices{view_, *this, parts_.channel, parts_.card, parts_.registry, parts_.timers,
                                     parts_.commands, *this, securityDialog_, *this, hooks_.supplicantAvailable,
                                     hooks_.clearProfileActivated, parts_.language, hooks_.authenticationReport});
  // A separate step after the assignment, so that a signal raised while the page starts up already
  // finds logic_ set.
  logic_->OnInitPage();
}

SiteSurvPageWidget::~SiteSurvPageWidget() {
  // The timer stops before the controls go.
  logic_.reset();
}

QString SiteSurvPageWidget::Caption() const {
  return Str(kCaptionString, parts_.language);
}

void SiteSurvPageWidget::BuildControls() {
  list_ = Named(new QTreeWidget, ids::kList);
  list_->setColumnCount(sitesurvey::kSurveyColumnCount);
  QStringList headers;
  for (resources::StringId header : sitesurvey::kColumnHeaders) headers << Str(header, parts_.language);
  list_->setHeaderLabels(headers);
  list_->header()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  list_->header()->setStretchLastSection(false);
  list_->setRootIsDecorated(false);
  list_->setUniformRowHeights(true);
  list_->setSelectionMode(QAbstractItemView::SingleSelection);
  list_->setSelectionBehavior(QAbstractItemView::SelectRows);
  list_->setAllColumnsShowFocus(true);
  list_->setIconSize(QSize(kIconSize, kIconSize));
  StyleReportList(*list_);
  // The widths come from a function and not from fixed numbers, so they can be computed again from
  // the list's width at that moment.
  columns_ = std::make_unique<ListColumns>(
      *list_,
      [this] {
        const auto widths = sitesurvey::ColumnWidths(list_->width());
        return std::vector<int>(widths.begin(), widths.end());
      },
      UsualTexts(parts_.language));
  list_->setMinimumWidth(columns_->MinimumListWidth());
  // Given its minimum width first, since the fit that follows reads the list's width before any
  // layout has set it.
  list_->resize(list_->minimumWidth(), list_->height());
  SizeColumns();

  // The list also changes its current item while it is emptied and destroyed.
  connect(list_, &QTreeWidget::currentItemChanged, this, [this] {
    // logic_ is null while the controls are being built and again once the destructor has reset
    // it.
    if (logic_) logic_->OnItemChanged();
  });
  connect(list_, &QTreeWidget::itemDoubleClicked, this, [this] { logic_->OnConnect(); });

  QPushButton* rescan = MakeButton(ids::kRescan);
  QPushButton* connectButton = MakeButton(ids::kConnect);
  QPushButton* add = MakeButton(ids::kAddToProfile);
  connect(rescan, &QPushButton::clicked, this, [this] { logic_->OnRescan(); });
  connect(connectButton, &QPushButton::clicked, this, [this] { logic_->OnConnect(); });
  connect(add, &QPushButton::clicked, this, [this] { logic_->OnAddToProfile(); });

  auto* buttons = new QHBoxLayout;
  // The stretch of 1 gives the spare width to the status line; the buttons keep their own size.
  buttons->addWidget(MakeReadOnlyEdit(ids::kStatus), 1);
  buttons->addWidget(rescan);
  buttons->addWidget(connectButton);
  buttons->addWidget(add);

  QGroupBox* frame = MakeGroup(kNoControlId);
  auto* inner = new QVBoxLayout(frame);
  inner->addWidget(list_, 1);
  inner->addLayout(buttons);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(frame);
}

void SiteSurvPageWidget::SizeColumns() {
  columns_->Fit();
}

void SiteSurvPageWidget::showEvent(QShowEvent* event) {
  SheetPage::showEvent(event);
  // The widths follow the list's width once the sheet has laid it out.
  if (!columnsSized_) {
    columnsSized_ = true;
    SizeColumns();
  }
}

void SiteSurvPageWidget::SetRows(const std::vector<scanlist::BssRow>& rows) {
  // Painting is off until the new rows are in, so the emptied list is not seen. Every way out of
  // this method must turn it on again.
  list_->setUpdatesEnabled(false);
  // Clearing can change the current item and so call the logic's OnItemChanged in the middle of
  // this method.
  list_->clear();
  // The icon went with the old rows. If row 2 was connected before and is again after the refill,
  // a kept value would make SetConnectedRow return early and leave the new row 2 without its icon.
  connectedRow_.reset();
  QList<QTreeWidgetItem*> items;
  items.reserve(static_cast<qsizetype>(rows.size()));
  for (const scanlist::BssRow& row : rows) {
    auto* item = new QTreeWidgetItem;
    // The order must match kColumnHeaders, and there must be kSurveyColumnCount entries, because
    // the loop below indexes the array by column.
    const std::string* texts[] = {&row.ssid,       &row.bssid,          &row.signal,     &row.channel,
                                  &row.encryption, &row.authentication, &row.networkType};
    for (int column = 0; column < sitesurvey::kSurveyColumnCount; ++column) {
      const QString text = OneLineText(*texts[column]);
      item->setText(column, text);
      item->setToolTip(column, text);  // info tips for cut texts
    }
    items.append(item);
  }
  list_->addTopLevelItems(items);
  if (columnsSized_) columns_->FitIfCut();
  list_->setUpdatesEnabled(true);
}

void SiteSurvPageWidget::SetConnectedRow(std::optional<std::size_t> row) {
  // The logic may repeat the same row on every tick; nothing is touched unless it changed.
  if (row == connectedRow_) return;
  const auto setIcon = [this](std::size_t index, const QIcon& icon) {
    // topLevelItem gives null for an index outside the list, so a row that does not exist is
    // passed over.
    if (QTreeWidgetItem* item = list_->topLevelItem(static_cast<int>(index))) item->setIcon(0, icon);
  };
  if (connectedRow_) setIcon(*connectedRow_, QIcon());
  if (row) setIcon(*row, connectedIcon_);
  connectedRow_ = row;
  // The icon takes room in the first column and can cut an SSID that fitted before.
  if (columnsSized_) columns_->FitIfCut();
}

// Reads the current item, not the selection. The index is valid for the logic because SetRows
// inserts flat rows in the order given and the list is not sorted here.
std::optional<std::size_t> SiteSurvPageWidget::FocusedRow() const {
  QTreeWidgetItem* item = list_->currentItem();
  if (!item) return std::nullopt;
  const int index = list_->indexOfTopLevelItem(item);
  if (index < 0) return std::nullopt;
  return static_cast<std::size_t>(index);
}

void SiteSurvPageWidget::ShowMessage(const std::string& text) {
  parts_.prompts.ShowMessage(this, text, PromptIcon::kNone);
}

void SiteSurvPageWidget::ShowWarning(const std::string& text) {
  parts_.prompts.ShowMessage(this, text, PromptIcon::kWarning);
}

std::optional<std::string> SiteSurvPageWidget::AskHiddenSsid() {
  CHiddenSsidDlg dialog(parts_.prompts, parts_.language, this);
  // Anything but acceptance counts as Cancel. After it the text has passed the dialog's own check,
  // and it is read before the dialog goes out of scope.
  if (parts_.dialogs.Run(dialog) != QDialog::Accepted) return std::nullopt;
  return dialog.Ssid();
}

// A hook that was not set gives nullptr, which the logic takes as a sheet without a Profile page.
editor::ProfileAdder* SiteSurvPageWidget::Adder() {
  return hooks_.profileAdder ? hooks_.profileAdder() : nullptr;
}

// Without the hook the name is empty, the value that stands for no current profile.
std::string SiteSurvPageWidget::CurrentProfileName() {
  return hooks_.currentProfileName ? hooks_.currentProfileName() : std::string();
}

void SiteSurvPageWidget::ShowProfilePage() {
  if (hooks_.showProfilePage) hooks_.showProfilePage();
}

}  // namespace tessaly::ui
