/*
 * Builds the Qt controls of the page and connects them to CAdvancePage, which decides what they
 * show and what a click does. Controls are named by their number, and both the view calls and the
 * click wiring look them up by that name, so a number without a matching widget is passed over.
 * The constructor's order matters: the controls must exist before the logic fills them, and the
 * logic must exist before the clicks are connected to it.
 */
#include "advanced/ui/advance_page_widget.h"

#include <QComboBox>
#include <QGridLayout>
#include <utility>

#include "platform/ui/widget_builders.h"
#include "profiles/ui/threshold_controls.h"
#include "resources/ui/icons.h"
#include "resources/ui/ui_texts.h"

namespace tessaly::ui {

namespace ids = advanced::advanced_ids;

namespace {
constexpr int kBitmapSize = 48;
constexpr int kListMinimumWidth = 170;

QComboBox* MakeList(int controlId) {
  auto* list = Named(new QComboBox, controlId);
  list->setMinimumWidth(kListMinimumWidth);
  return list;
}

// Hands out the same box twice: as a plain widget for the layout, and as the logic that filters
// its characters. The box has no parent until a layout of the page takes it in.
profiles::NumericEdit& MakeNumberField(QWidget*& widget, int controlId, std::uint16_t allowed) {
  auto* box = new NumericEditBox(controlId);
  box->setMaximumWidth(70);
  box->Logic().SetAllowed(allowed);
  widget = box;
  return box->Logic();
}
}  // namespace

// The prompts and language are taken in the initializers, before the body moves the two functions
// out of `services`.
AdvancePageWidget::AdvancePageWidget(Services services, QWidget* parent)
    : SheetPage(parent), prompts_(services.prompts), language_(services.language), controls_(*this) {
  BuildControls();
  logic_ = std::make_unique<advanced::CAdvancePage>(
      advanced::AdvancePageServices{*this, services.card, services.language, std::move(services.reapplyConfiguration),
                                    std::move(services.requestScan)});
  // Filling the page looks its controls up by name, so this cannot run before BuildControls.
  logic_->OnInitPage();
  Connect();
}

QString AdvancePageWidget::Caption() const {
  return Str(resources::str::kAdvancedPageCaption, language_);
}

void AdvancePageWidget::BuildControls() {
  const TemplateTexts texts(resources::kAdvancedDialog, language_);

  // Left: the modes and rates, transmit burst, fast roaming.
  auto* settings = new QGridLayout;
  // One counter places the whole left column: the four lists take rows 0 to 3, transmit burst row
  // 4 and fast roaming row 5.
  int row = 0;
  for (const auto& [labelId, listId] :
       {std::pair{ids::kWirelessModeLabel, ids::kWirelessMode}, std::pair{ids::kAdhocModeLabel, ids::kAdhocMode},
        std::pair{ids::kBgProtectionLabel, ids::kBgProtection}, std::pair{ids::kTxRateLabel, ids::kTxRate}}) {
    settings->addWidget(MakeLabel(labelId), row, 0);
    settings->addWidget(MakeList(listId), row, 1, 1, 2);
    ++row;
  }
  settings->addWidget(MakeCheckBox(ids::kTxBurst), row++, 0, 1, 3);
  QWidget* roam = nullptr;
  // The threshold field accepts a sign, the limit field further down digits only. This filters
  // characters; the bounds are checked when Apply reads the entries.
  MakeNumberField(roam, ids::kRoamThreshold, profiles::allowed_chars::kSignedDigits);
  auto* roaming = new QHBoxLayout;
  QCheckBox* fastRoaming = MakeCheckBox(ids::kFastRoaming);
  fastRoaming->setText(texts.Of(ids::kFastRoaming));
  roaming->addWidget(fastRoaming);
  roaming->addWidget(roam);
  roaming->addWidget(MakeLabel(ids::kRoamUnit, texts.Of(ids::kRoamUnit)));
  roaming->addStretch(1);
  settings->addLayout(roaming, row++, 0, 1, 3);
  // The counter now stands at 6, an empty row that takes the spare height and keeps the others
  // together at the top.
  settings->setRowStretch(row, 1);

  // Right: the CCX options.
  QGroupBox* ccxGroup = MakeGroup(ids::kCcxGroup);
  auto* ccx = new QVBoxLayout(ccxGroup);
  for (int box : {ids::kCcx, ids::kCckm, ids::kRadioMeasurements, ids::kNonServingMeasurements}) {
    ccx->addWidget(MakeCheckBox(box));
  }
  QWidget* limit = nullptr;
  MakeNumberField(limit, ids::kLimit, profiles::allowed_chars::kDigits);
  auto* limitRow = new QHBoxLayout;
  limitRow->addSpacing(20);
  limitRow->addWidget(MakeLabel(ids::kLimitLabel, texts.Of(ids::kLimitLabel)));
  limitRow->addWidget(limit);
  limitRow->addWidget(MakeLabel(ids::kLimitUnit, texts.Of(ids::kLimitUnit)));
  limitRow->addStretch(1);
  ccx->addLayout(limitRow);
  ccx->addWidget(MakeCheckBox(ids::kQos));
  ccx->addStretch(1);

  auto* top = new QHBoxLayout;
  top->addLayout(settings, 1);
  top->addWidget(ccxGroup, 1);

  // Below: the country region; at the bottom the radio switch and Apply.
  QGroupBox* regionGroup = MakeGroup(ids::kRegionGroup);
  auto* region = new QHBoxLayout(regionGroup);
  region->addWidget(MakeList(ids::kRegion));
  region->addStretch(1);

  QLabel* bitmap = MakeLabel(ids::kRadioBitmap);
  // The label has the size ShowBitmap asks for, so changing the picture does not move the buttons
  // beside it.
  bitmap->setFixedSize(kBitmapSize, kBitmapSize);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(bitmap);
  buttons->addWidget(MakeButton(ids::kRadioSwitch));
  buttons->addStretch(1);
  buttons->addWidget(MakeButton(ids::kApply));

  // Installing this layout on the page makes the page the parent of what the nested layouts hold.
  // Until then findChild would not reach those widgets, and the page would not own them.
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addWidget(regionGroup);
  layout->addStretch(1);
  layout->addLayout(buttons);
}

void AdvancePageWidget::Connect() {
  // Looking for QAbstractButton covers push buttons and check boxes alike. `clicked` is not
  // emitted by setChecked, so boxes the logic sets itself do not call back into it.
  auto onClick = [this](int controlId, void (advanced::CAdvancePage::*handler)()) {
    if (auto* button = findChild<QAbstractButton*>(ControlName(controlId))) {
      QObject::connect(button, &QAbstractButton::clicked, this, [this, handler] { (logic_.get()->*handler)(); });
    }
  };
  onClick(ids::kApply, &advanced::CAdvancePage::OnApply);
  onClick(ids::kRadioSwitch, &advanced::CAdvancePage::OnRadioSwitch);
  // The four CCX and roaming boxes connected here are those with a rule in CcxClick; transmit
  // burst, CCKM and QoS change nothing else and get no handler.
  onClick(ids::kCcx, &advanced::CAdvancePage::OnCcxClicked);
  onClick(ids::kRadioMeasurements, &advanced::CAdvancePage::OnRadioMeasurementsClicked);
  onClick(ids::kNonServingMeasurements, &advanced::CAdvancePage::OnNonServingClicked);
  onClick(ids::kFastRoaming, &advanced::CAdvancePage::OnFastRoamingClicked);
  if (auto* mode = findChild<QComboBox*>(ControlName(ids::kWirelessMode))) {
    // A choice of the user's only, not the page's own selections.
    QObject::connect(mode, &QComboBox::activated, this, [this] { logic_->OnWirelessModeChanged(); });
  }
}

void AdvancePageWidget::SetItems(int listId, const std::vector<std::string>& items) {
  auto* list = findChild<QComboBox*>(ControlName(listId));
  if (!list) return;
  list->clear();
  for (const std::string& item : items) list->addItem(QString::fromStdString(item));
  // Qt selects the first item added to an empty list, so the choice is cleared again and stays
  // empty until SetSelection.
  list->setCurrentIndex(-1);
}

void AdvancePageWidget::SetSelection(int listId, int position) {
  auto* list = findChild<QComboBox*>(ControlName(listId));
  if (!list) return;
  // A position the list does not have clears the choice: with 8 items, 7 is selected and 8 gives
  // -1.
  list->setCurrentIndex(position >= 0 && position < list->count() ? position : -1);
}

int AdvancePageWidget::Selection(int listId) const {
  const auto* list = findChild<QComboBox*>(ControlName(listId));
  // Callers get kNoSelection both for a missing list and for one without a choice, so they must
  // test for it before using the result as a position.
  if (!list || list->currentIndex() < 0) return kNoSelection;
  return list->currentIndex();
}

void AdvancePageWidget::ShowBitmap(int controlId, int bitmapId) {
  if (auto* picture = findChild<QLabel*>(ControlName(controlId))) {
    picture->setPixmap(IconPixmap(bitmapId, kBitmapSize));
    // The number is kept on the label because a pixmap does not tell which resource it came from.
    picture->setProperty("bitmapId", bitmapId);
  }
}

void AdvancePageWidget::ShowMessage(const std::string& text) {
  prompts_.ShowMessage(this, text, PromptIcon::kNone);
}

}  // namespace tessaly::ui
