/*
 * Builds the controls of the page and hands them to CAboutPage, which does the work behind them.
 * BuildControls only creates and places widgets, each under a numeric control id. The logic object
 * then reaches them through view_, so the controls have to exist before OnInitPage runs.
 */
#include "status/ui/about_page_widget.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "platform/ui/widget_builders.h"
#include "resources/ui/icons.h"
#include "resources/ui/ui_texts.h"

namespace tessaly::ui {

namespace ids = status::about_ids;

namespace {
constexpr resources::StringId kCaptionString = resources::str::kAboutPageCaption;
constexpr int kAboutIcon = 137;
constexpr resources::StringId kCaptionIconString = resources::str::kMainSheetCaption;
}  // namespace

AboutPageWidget::AboutPageWidget(driver::OidChannel& channel, const driver::CardState& card,
                                 platform::TimerService& timers, status::NetInterfaceSource& interfaces,
                                 resources::Language language, QWidget* parent)
    : SheetPage(parent), language_(language), view_(*this) {
  // The order matters: controls first, then the logic that is given the view over them, then its
  // initial fill.
  BuildControls();
  logic_ = std::make_unique<status::CAboutPage>(view_, channel, card, timers, interfaces, language);
  logic_->OnInitPage();
}

QString AboutPageWidget::Caption() const {
  return Str(kCaptionString, language_);
}

void AboutPageWidget::BuildControls() {
  auto* header = new QHBoxLayout;
  auto* icon = new QLabel;
  // The icon belongs to no numbered control, so it carries the common id for such widgets.
  icon->setObjectName(ControlName(kNoControlId));
  icon->setPixmap(IconPixmap(kAboutIcon, 48));
  header->addWidget(icon);
  auto* title = new QLabel(Str(kCaptionIconString, language_));
  QFont titleFont = title->font();
  titleFont.setBold(true);
  title->setFont(titleFont);
  header->addWidget(title, 1);

  // Four columns: the version rows use all of them, the rows after them put one value across the
  // last three.
  auto* grid = new QGridLayout;
  grid->setHorizontalSpacing(10);
  grid->setVerticalSpacing(8);
  int row = 0;
  // Version rows: label, version, "Date :", date.
  const auto addVersionRow = [&](int labelId, int versionId, int dateLabelId, int dateId) {
    grid->addWidget(MakeLabel(labelId), row, 0);
    grid->addWidget(MakeValue(versionId), row, 1);
    grid->addWidget(MakeLabel(dateLabelId), row, 2);
    grid->addWidget(MakeValue(dateId), row, 3);
    ++row;
  };
  // Label ids are local to a page: 1179 is a row label here and a group box on the statistics
  // page.
  addVersionRow(1173, ids::kProgramVersion, 1174, ids::kProgramDate);
  addVersionRow(1175, ids::kDriverVersion, 1176, ids::kDriverDate);
  const auto addRow = [&](int labelId, int valueId) {
    grid->addWidget(MakeLabel(labelId), row, 0);
    // One row high and three columns wide, so a long value can run under the date columns.
    grid->addWidget(MakeValue(valueId), row, 1, 1, 3);
    ++row;
  };
  addRow(ids::kEepromLabel, ids::kEepromVersion);
  addRow(1179, ids::kIpAddress);
  addRow(1178, ids::kMacAddress);
  addRow(1181, ids::kSubnetMask);
  addRow(1182, ids::kGateway);
  // Both value columns share the spare width equally; the label columns keep their natural size.
  grid->setColumnStretch(1, 1);
  grid->setColumnStretch(3, 1);

  // Installing the layout on this widget also makes the widgets placed in the nested layouts its
  // children.
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(header);
  layout->addSpacing(8);
  layout->addLayout(grid);
  layout->addStretch(1);
}

}  // namespace tessaly::ui
