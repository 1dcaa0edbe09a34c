/*
 * Builds the controls of the configuration page and carries values between them and
 * SysConfigValues. The constructor lays the controls out and then pairs the numeric boxes with
 * their sliders. After that the page logic fills and reads the controls through the view
 * functions, while the network type list and the two threshold check boxes report user actions
 * back to it. Controls are looked up by id through their object names, not held as pointers, so an
 * id has to be built before it is used.
 */
#include "editor/ui/sys_config_page_widget.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>
#include <QValidator>
#include <algorithm>

#include "platform/ui/widget_builders.h"
#include "profiles/ui/threshold_controls.h"
#include "resources/ui/ui_texts.h"

namespace tessaly::ui {

namespace {

namespace ids = editor::sys_config_ids;

constexpr int kSliderMinimumWidth = 180;
constexpr int kEditMargin = 16;

// An SSID is at most 32 bytes of UTF-8, whatever its characters.
class ByteLimitValidator final : public QValidator {
 public:
  ByteLimitValidator(int maxBytes, QObject* parent) : QValidator(parent), maxBytes_(maxBytes) {}
  State validate(QString& input, int&) const override {
    // Counts bytes after conversion, not characters: with a limit of 32, sixteen two-byte letters
    // fit and a seventeenth is refused. Invalid makes the edit field reject the change at once; an
    // empty text is acceptable.
    return input.toUtf8().size() > maxBytes_ ? Invalid : Acceptable;
  }

 private:
  int maxBytes_;
};

// Gives null when no child has this name and type, and the callers use the result unchecked, so
// the type has to be the one the control was built with or a base of it.
template <typename Widget>
Widget* Find(const QWidget& root, int id) {
  return root.findChild<Widget*>(ControlName(id));
}

QComboBox* MakeList(int id) {
  return Named(new QComboBox, id);
}

// A slider with its end labels above it and its numeric box beside it.
QLayout* MakeThresholdRow(int sliderId, int editId, int minimum, int maximum) {
  auto* slider = new ThresholdSliderBar(sliderId);
  // Room for the end labels above it in every language.
  slider->setMinimumWidth(kSliderMinimumWidth);
  auto* edit = new NumericEditBox(editId);
  // Four digits and a margin, whatever the font.
  edit->setFixedWidth(edit->fontMetrics().horizontalAdvance(QStringLiteral("00000")) + kEditMargin);
  auto* ends = new QHBoxLayout;
  // The limits serve the end labels alone here; PairThresholdBoxes sets the ranges from the same
  // constants, so a changed limit has to be changed in both.
  ends->addWidget(new QLabel(QString::number(minimum)));
  ends->addStretch(1);
  ends->addWidget(new QLabel(QString::number(maximum)));
  auto* column = new QVBoxLayout;
  column->setSpacing(0);
  column->addLayout(ends);
  column->addWidget(slider);
  auto* row = new QHBoxLayout;
  row->addLayout(column, 1);
  row->addWidget(edit);
  return row;
}

}  // namespace

SysConfigPageWidget::SysConfigPageWidget(const driver::CardState& card, resources::Language language, QWidget* parent)
    : QWidget(parent), language_(language), controls_(*this), page_(controls_, *this, card, language) {
  BuildControls();
  PairThresholdBoxes();
}

QString SysConfigPageWidget::Caption() const {
  return Str(editor::CSysConfigPage::kCaptionString, language_);
}

void SysConfigPageWidget::BuildControls() {
  auto* grid = new QGridLayout;
  int row = 0;
  grid->addWidget(MakeLabel(ids::kNameLabel), row, 0);
  auto* name = Named(new QLineEdit, ids::kName);
  name->setMaxLength(static_cast<int>(editor::kMaxNameCharacters));
  // Letters typed become upper case.
  connect(name, &QLineEdit::textEdited, name, [name](const QString& text) {
    // setText puts the cursor at the end, so its position is saved and put back for typing in the
    // middle of a name. setText emits no textEdited, so this handler does not call itself.
    const int cursor = name->cursorPosition();
    name->setText(text.toUpper());
    name->setCursorPosition(cursor);
  });
  grid->addWidget(name, row++, 1, 1, 3);

  grid->addWidget(MakeLabel(ids::kSsidLabel), row, 0);
  auto* ssid = MakeList(ids::kSsid);
  // lineEdit() is null until the list is editable, so this comes before the validator. NoInsert
  // keeps a typed SSID out of the list.
  ssid->setEditable(true);
  ssid->setInsertPolicy(QComboBox::NoInsert);
  ssid->lineEdit()->setValidator(new ByteLimitValidator(static_cast<int>(editor::kMaxSsidBytes), ssid));
  grid->addWidget(ssid, row++, 1, 1, 3);

  grid->addWidget(MakeLabel(ids::kNetworkTypeLabel), row, 0);
  auto* networkType = MakeList(ids::kNetworkType);
  grid->addWidget(networkType, row, 1);
  grid->addWidget(MakeLabel(ids::kChannelLabel), row, 2);
  grid->addWidget(MakeList(ids::kChannel), row++, 3);

  grid->addWidget(MakeLabel(ids::kPreambleLabel), row, 0);
  grid->addWidget(MakeList(ids::kPreamble), row, 1);
  grid->addWidget(MakeLabel(ids::kTxPowerLabel), row, 2);
  grid->addWidget(MakeList(ids::kTxPower), row++, 3);
  grid->setColumnStretch(1, 1);
  grid->setColumnStretch(3, 1);

  QGroupBox* power = MakeGroup(ids::kPowerGroup);
  auto* powerLayout = new QVBoxLayout(power);
  // The two buttons exclude each other because they share the group box as parent.
  powerLayout->addWidget(Named(new QRadioButton, ids::kCam));
  powerLayout->addWidget(Named(new QRadioButton, ids::kPsm));
  powerLayout->addWidget(MakeCheckBox(ids::kCamOnAcPower));

  auto* thresholds = new QVBoxLayout;
  QCheckBox* useRts = MakeCheckBox(ids::kUseRts);
  thresholds->addWidget(useRts);
  thresholds->addLayout(
      MakeThresholdRow(ids::kRtsSlider, ids::kRtsEdit, 0, static_cast<int>(profiles::kRtsThresholdMax)));
  QCheckBox* useFrag = MakeCheckBox(ids::kUseFrag);
  thresholds->addWidget(useFrag);
  thresholds->addLayout(MakeThresholdRow(ids::kFragSlider, ids::kFragEdit,
                                         static_cast<int>(profiles::kFragThresholdMin),
                                         static_cast<int>(profiles::kFragThresholdMax)));

  auto* lower = new QHBoxLayout;
  lower->addWidget(power);
  lower->addLayout(thresholds, 1);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(grid);
  layout->addLayout(lower);
  layout->addStretch(1);

  // The lookup works from here on: widgets become children of the page when their layouts are
  // added to the page's own layout. An explicit hide also holds when the page is shown later.
  Find<QWidget>(*this, ids::kChannelLabel)->hide();
  Find<QWidget>(*this, ids::kChannel)->hide();
  // activated and clicked answer user actions and not setCurrentIndex or setChecked, so ShowValues
  // can fill the controls without starting these handlers.
  connect(networkType, &QComboBox::activated, this, [this](int) { page_.OnNetworkTypeChanged(); });
  connect(useRts, &QCheckBox::clicked, this, [this](bool) { page_.OnUseRtsClicked(); });
  connect(useFrag, &QCheckBox::clicked, this, [this](bool) { page_.OnUseFragClicked(); });
}

void SysConfigPageWidget::PairThresholdBoxes() {
  auto* rtsEdit = Find<NumericEditBox>(*this, ids::kRtsEdit);
  rtsEdit->PairWithSlider(*this, ids::kRtsSlider);
  rtsEdit->Logic().SetRange(0, static_cast<int>(profiles::kRtsThresholdMax), editor::kThresholdLineStep,
                            editor::kThresholdPageStep);
  auto* fragEdit = Find<NumericEditBox>(*this, ids::kFragEdit);
  fragEdit->PairWithSlider(*this, ids::kFragSlider);
  fragEdit->Logic().SetRange(static_cast<int>(profiles::kFragThresholdMin),
                             static_cast<int>(profiles::kFragThresholdMax), editor::kThresholdLineStep,
                             editor::kThresholdPageStep);
}

void SysConfigPageWidget::SetItems(int listId, const std::vector<std::string>& items) {
  auto* list = Find<QComboBox>(*this, listId);
  // The first item added to an emptied list becomes current, so a wanted position has to be set
  // after the items.
  list->clear();
  for (const std::string& item : items) list->addItem(QString::fromStdString(item));
}

void SysConfigPageWidget::SetSelection(int listId, int position) {
  auto* list = Find<QComboBox>(*this, listId);
  // A position outside the list selects nothing. ReadValues takes that as 0: position 5 in a list
  // of three becomes -1 here and 0 when read back.
  list->setCurrentIndex(position >= 0 && position < list->count() ? position : -1);
}

void SysConfigPageWidget::ShowValues(const editor::SysConfigValues& v) {
  Find<QLineEdit>(*this, ids::kName)->setText(QString::fromStdString(v.name));
  Find<QComboBox>(*this, ids::kSsid)->setEditText(QString::fromStdString(v.ssid));
  // A mode other than 0 shows as power saving, and ReadValues gives 1 for it, so a mode of 2 would
  // come back as 1.
  Find<QRadioButton>(*this, v.powerMode != 0 ? ids::kPsm : ids::kCam)->setChecked(true);
  Find<QCheckBox>(*this, ids::kCamOnAcPower)->setChecked(v.camOnAcPower);
  SetSelection(ids::kNetworkType, static_cast<int>(v.networkType));
  SetSelection(ids::kPreamble, v.preamblePosition);
  SetSelection(ids::kTxPower, static_cast<int>(v.txPower));
  Find<QCheckBox>(*this, ids::kUseRts)->setChecked(v.useRts);
  Find<QCheckBox>(*this, ids::kUseFrag)->setChecked(v.useFrag);
  ShowThreshold(ids::kRtsSlider, ids::kRtsEdit, v.rtsThreshold);
  ShowThreshold(ids::kFragSlider, ids::kFragEdit, v.fragThreshold);
}

void SysConfigPageWidget::ShowThreshold(int sliderId, int editId, int value) {
  // Each box shows its slider's position.
  Find<ThresholdSliderBar>(*this, sliderId)->Logic().SetPosition(value);
  Find<NumericEditBox>(*this, editId)->Logic().ShowValue(value);
}

editor::SysConfigValues SysConfigPageWidget::ReadValues() const {
  editor::SysConfigValues v;
  v.name = Find<QLineEdit>(*this, ids::kName)->text().toStdString();
  v.ssid = Find<QComboBox>(*this, ids::kSsid)->currentText().toStdString();
  v.powerMode = Find<QRadioButton>(*this, ids::kPsm)->isChecked() ? 1 : 0;
  v.camOnAcPower = Find<QCheckBox>(*this, ids::kCamOnAcPower)->isChecked();
  // currentIndex is -1 when nothing is selected, which would turn into 4294967295 in the unsigned
  // field, so it counts as 0.
  v.networkType = static_cast<std::uint32_t>(std::max(0, Find<QComboBox>(*this, ids::kNetworkType)->currentIndex()));
  v.preamblePosition = std::max(0, Find<QComboBox>(*this, ids::kPreamble)->currentIndex());
  v.txPower = static_cast<std::uint32_t>(std::max(0, Find<QComboBox>(*this, ids::kTxPower)->currentIndex()));
  v.useRts = Find<QCheckBox>(*this, ids::kUseRts)->isChecked();
  v.useFrag = Find<QCheckBox>(*this, ids::kUseFrag)->isChecked();
  // The thresholds come from the sliders and not from the text of the boxes. The channel text
  // below is read even while its list is hidden.
  v.rtsThreshold = Find<ThresholdSliderBar>(*this, ids::kRtsSlider)->value();
  v.fragThreshold = Find<ThresholdSliderBar>(*this, ids::kFragSlider)->value();
  v.channelText = Find<QComboBox>(*this, ids::kChannel)->currentText().toStdString();
  return v;
}

}  // namespace tessaly::ui
