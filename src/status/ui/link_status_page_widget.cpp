/*
 * Lays out the link status controls in one grid and connects them to CLinkStatusPage. Three kinds
 * of row share the same five columns, so their fields line up although each kind spans them
 * differently. The widgets are created under numeric ids first; the logic object is made
 * afterwards and works on them through view_.
 */
#include "status/ui/link_status_page_widget.h"

#include <QGridLayout>
#include <QVBoxLayout>

#include "platform/ui/widget_builders.h"
#include "resources/ui/ui_texts.h"

namespace tessaly::ui {

namespace ids = status::link_ids;

namespace {
constexpr resources::StringId kCaptionString = resources::str::kLinkStatusPageCaption;
}

LinkStatusPageWidget::LinkStatusPageWidget(driver::OidChannel& channel, const driver::CardState& card,
                                           platform::TimerService& timers, resources::Language language,
                                           QWidget* parent)
    : SheetPage(parent), language_(language), view_(*this) {
  // OnInitPage runs against the view, so every control has to be in place by then.
  BuildControls();
  logic_ = std::make_unique<status::CLinkStatusPage>(view_, channel, card, timers, language);
  logic_->OnInitPage();
}

QString LinkStatusPageWidget::Caption() const {
  return Str(kCaptionString, language_);
}

void LinkStatusPageWidget::BuildControls() {
  auto* grid = new QGridLayout;
  grid->setHorizontalSpacing(8);
  grid->setVerticalSpacing(6);
  // The helpers below capture this by reference and each moves it on by one, so the order of the
  // calls is the order on the page.
  int row = 0;

  // Whole-width lines: status, extra information, channel.
  const auto addLine = [&](int labelId, int valueId) {
    grid->addWidget(MakeLabel(labelId), row, 0);
    // Spans columns 1 to 4, the full width beside the label.
    grid->addWidget(MakeReadOnlyEdit(valueId), row, 1, 1, 4);
    ++row;
  };
  addLine(1191, ids::kStatus);
  addLine(1217, ids::kExtraInfo);
  addLine(1192, ids::kChannel);

  // Transmit and receive pairs: rate, throughput.
  const auto addPair = [&](int labelId, int txLabel, int txValue, int rxLabel, int rxValue) {
    // Fills all five columns: the row's label, then a label and a field for each direction.
    grid->addWidget(MakeLabel(labelId), row, 0);
    grid->addWidget(MakeLabel(txLabel), row, 1, Qt::AlignRight);
    grid->addWidget(MakeReadOnlyEdit(txValue), row, 2);
    grid->addWidget(MakeLabel(rxLabel), row, 3, Qt::AlignRight);
    grid->addWidget(MakeReadOnlyEdit(rxValue), row, 4);
    ++row;
  };
  // The ids do not follow the order on the page: the next row has 1198 for transmit and 1197 for
  // receive.
  addPair(1193, 1209, ids::kTxRate, 1210, ids::kRxRate);
  addPair(1194, 1198, ids::kTxThroughput, 1197, ids::kRxThroughput);

  // Level rows: word, bar, value text.
  const auto addLevel = [&](int labelId, int wordId, int barId, int textId) {
    grid->addWidget(MakeLabel(labelId), row, 0);
    grid->addWidget(MakeValue(wordId, Qt::AlignRight | Qt::AlignVCenter), row, 1);
    // Covers columns 2 and 3, which leaves column 4 for the value text under the receive fields.
    grid->addWidget(MakeBar(barId), row, 2, 1, 2);
    grid->addWidget(MakeValue(textId), row, 4);
    ++row;
  };
  addLevel(1195, ids::kQualityWord, ids::kQualityBar, ids::kQualityText);
  addLevel(1196, ids::kSignalWord, ids::kSignalBar, ids::kSignalText);
  addLevel(1213, ids::kNoiseWord, ids::kNoiseBar, ids::kNoiseText);

  // After three lines, two pairs and three levels, row is 8 here; the box sits under the value
  // texts.
  grid->addWidget(MakeCheckBox(ids::kDbmCheck), row, 4);
  // Only the field columns grow with the window, so the transmit and receive fields widen alike.
  grid->setColumnStretch(2, 1);
  grid->setColumnStretch(4, 1);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(grid);
  layout->addStretch(1);
}

}  // namespace tessaly::ui
