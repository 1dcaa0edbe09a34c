/*
 * Builds the two counter groups and the reset button, then puts CStatisticPage behind them. The
 * row tables decide which label stands beside which value, while the texts come later from the
 * logic object through view_. Activation starts the refresh there; a click on the button goes
 * directly to OnResetCounters.
 */
#include "status/ui/statistic_page_widget.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>
#include <utility>

#include "platform/ui/widget_builders.h"
#include "resources/ui/ui_texts.h"

namespace tessaly::ui {

namespace ids = status::statistics_ids;

namespace {
constexpr resources::StringId kCaptionString = resources::str::kStatisticsPageCaption;

// Label and value controls of each group, top to bottom.
constexpr std::pair<int, int> kTransmitRows[] = {
    {1180, ids::kTransmitted}, {1181, ids::kWithoutRetry}, {1182, ids::kAfterRetry},
    {1183, ids::kAckFailures}, {1184, ids::kRtsSuccess},   {1185, ids::kRtsFailure},
};
constexpr std::pair<int, int> kReceiveRows[] = {
    {1187, ids::kReceived},
    {1188, ids::kCrcErrors},
    {1189, ids::kDropped},
    {1190, ids::kDuplicates},
};

// N is deduced from the table, so the six transmit rows and the four receive rows share one
// builder.
template <std::size_t N>
QGroupBox* MakeCounterGroup(int groupId, const std::pair<int, int> (&rows)[N]) {
  QGroupBox* group = MakeGroup(groupId);
  auto* grid = new QGridLayout(group);
  grid->setVerticalSpacing(4);
  int row = 0;
  for (const auto& [labelId, valueId] : rows) {
    grid->addWidget(MakeLabel(labelId), row, 0);
    // Has no control id, since its text does not change.
    grid->addWidget(new QLabel(QStringLiteral("=")), row, 1);
    QLabel* value = MakeValue(valueId, Qt::AlignRight | Qt::AlignVCenter);
    // Each group has its own grid; a common minimum keeps the value columns of both aligned while
    // the numbers are short.
    value->setMinimumWidth(110);
    grid->addWidget(value, row, 2);
    ++row;
  }
  // Spare width goes to the labels, which keeps the numbers at the right edge.
  grid->setColumnStretch(0, 1);
  return group;
}
}  // namespace

StatisticPageWidget::StatisticPageWidget(driver::OidChannel& channel, platform::TimerService& timers,
                                         resources::Language language, QWidget* parent)
    : SheetPage(parent), language_(language), view_(*this) {
  BuildControls();
  logic_ = std::make_unique<status::CStatisticPage>(view_, channel, timers, language);
  logic_->OnInitPage();
  // The button is found by the object name derived from its id, so this has to follow
  // BuildControls.
  if (auto* reset = findChild<QPushButton*>(ControlName(ids::kResetButton))) {
    // With this widget as context, Qt drops the connection when the widget is destroyed.
    QObject::connect(reset, &QPushButton::clicked, this, [this] { logic_->OnResetCounters(); });
  }
}

QString StatisticPageWidget::Caption() const {
  return Str(kCaptionString, language_);
}

void StatisticPageWidget::BuildControls() {
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(MakeCounterGroup(1179, kTransmitRows));
  layout->addWidget(MakeCounterGroup(1186, kReceiveRows));
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(MakeButton(ids::kResetButton));
  layout->addLayout(buttons);
  layout->addStretch(1);
}

}  // namespace tessaly::ui
