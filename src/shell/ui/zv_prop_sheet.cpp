#include "shell/ui/zv_prop_sheet.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/ui/widget_builders.h"
#include "resources/ui/icons.h"
#include "resources/ui/ui_texts.h"
#include "status/ui/about_page_widget.h"
#include "status/ui/link_status_page_widget.h"
#include "status/ui/statistic_page_widget.h"

namespace tessaly::ui {

namespace {
// The sheet's bottom edge lies this far below its OK button.
constexpr int kBottomMargin = 10;

SheetPage* Release(std::unique_ptr<SheetPage> page) {
  return page.release();
}
}  // namespace

CZvPropSheet::CZvPropSheet(SheetServices services, QWidget* parent)
    : QWidget(parent, Qt::Window), services_(std::move(services)) {
  const resources::Language language = services_.language;
  setWindowTitle(Str(kCaptionString, language));
  setWindowIcon(IconById(kInitialIcon));

  tabs_ = new QTabWidget;
  tabs_->setObjectName(QStringLiteral("tabs"));
  tabs_->setUsesScrollButtons(false);

  // Page set at creation, in tab order.
  if (UtilityManagesCard() && services_.pages.profile) {
    profilePage_ = Release(services_.pages.profile());
    AddPage(profilePage_);
  }
  AddPage(new LinkStatusPageWidget(services_.channel, services_.card, services_.timers, language));
  if (services_.pages.siteSurvey) {
    siteSurveyPage_ = Release(services_.pages.siteSurvey(*this));
    AddPage(siteSurveyPage_);
  }
  AddPage(new StatisticPageWidget(services_.channel, services_.timers, language));
  if (services_.pages.advanced) AddPage(Release(services_.pages.advanced(*this)));
  AddPage(new AboutPageWidget(services_.channel, services_.card, services_.timers, services_.interfaces, language));

  // Cancel and Apply are not offered: each page applies its own settings.
  QPushButton* ok = MakeButton(kSheetOkButton, Text(UiText::kOk, language));
  QPushButton* help = MakeButton(kSheetHelpButton, Text(UiText::kHelp, language));
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, [this] { close(); });
  connect(help, &QPushButton::clicked, this, [this] { OnHelp(); });

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(ok);
  buttons->addWidget(help);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(kBottomMargin, kBottomMargin, kBottomMargin, kBottomMargin);
  layout->addWidget(tabs_);
  layout->addLayout(buttons);

  // Opens on the Site Survey page when there is one; else on page 0.
  if (siteSurveyPage_) tabs_->setCurrentWidget(siteSurveyPage_);
  connect(tabs_, &QTabWidget::currentChanged, this, [this](int index) { OnCurrentChanged(index); });
  OnCurrentChanged(tabs_->currentIndex());
}

CZvPropSheet::~CZvPropSheet() {
  // The page logic's timers stop before the pages go.
  if (activePage_) activePage_->OnDeactivate();
  activePage_ = nullptr;
}

bool CZvPropSheet::UtilityManagesCard() const {
  return services_.card.zeroConfigState != driver::kZeroConfigManagesCard && services_.card.isAdministrator;
}

void CZvPropSheet::AddPage(SheetPage* page) {
  tabs_->addTab(page, page->Caption());
}

SheetPage* CZvPropSheet::PageAt(int index) const {
  return dynamic_cast<SheetPage*>(tabs_->widget(index));
}

bool CZvPropSheet::HasProfilePage() const {
  return profilePage_ && tabs_->indexOf(profilePage_) >= 0;
}

void CZvPropSheet::ShowProfilePage() {
  if (HasProfilePage()) tabs_->setCurrentWidget(profilePage_);
}

void CZvPropSheet::OnCurrentChanged(int index) {
  SheetPage* page = index >= 0 ? PageAt(index) : nullptr;
  // Removing a tab before the active one moves its index, not the page.
  if (page == activePage_) return;
  if (activePage_) activePage_->OnDeactivate();
  activePage_ = page;
  if (activePage_ && open_) activePage_->OnActivate();
}

void CZvPropSheet::PeriodicUpdate() {
  if (!UtilityManagesCard()) {
    if (HasProfilePage()) tabs_->removeTab(tabs_->indexOf(profilePage_));
    // Only the rights are missing: a non-administrator's sheet never keeps
    // the card on a network by itself.
    if (services_.card.zeroConfigState != driver::kZeroConfigManagesCard && siteSurveyPage_) {
      siteSurveyPage_->ForgetTracking();
    }
    return;
  }
  if (HasProfilePage() || !services_.pages.profile) return;
  if (!profilePage_) profilePage_ = Release(services_.pages.profile());
  if (!profilePage_) return;
  // The page joins as the last tab; the visible page stays as it was.
  AddPage(profilePage_);
}

void CZvPropSheet::SetSmallIcon(int iconId) {
  setWindowIcon(IconById(iconId));
}

void CZvPropSheet::OnHelp() {
  if (services_.help.Open(services_.helpFile)) return;
  const QString text =
      Text(UiText::kHelpMissing, services_.language).arg(QString::fromStdString(services_.helpFile.string()));
  services_.prompts.ShowMessage(this, text.toStdString(), PromptIcon::kWarning);
}

void CZvPropSheet::CloseWindow() {
  open_ = false;
  if (activePage_) activePage_->OnDeactivate();
  activePage_ = nullptr;
}

void CZvPropSheet::Dismiss() {
  for (int i = 0; i < tabs_->count(); ++i) PageAt(i)->CancelEditors();
  if (profilePage_ && !HasProfilePage()) profilePage_->CancelEditors();
  if (open_) CloseWindow();
  hide();
}

void CZvPropSheet::closeEvent(QCloseEvent* event) {
  // The window goes; the object stays until the tray controller deletes it.
  if (open_) {
    CloseWindow();
    if (closedHandler_) closedHandler_();
  }
  event->accept();
}

}  // namespace tessaly::ui
