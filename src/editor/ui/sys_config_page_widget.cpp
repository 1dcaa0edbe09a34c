#include "editor/ui/sys_config_page_widget.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>
#include <QValidator>

#include "platform/ui/qt_control_view.h"
#include "platform/ui/widget_builders.h"
#include "resources/ui/ui_texts.h"

namespace tessaly::ui {

namespace {

namespace ids = editor::sys_config_ids;
namespace str = resources::str;

constexpr std::uint16_t kNdis51 = 0x0501;
constexpr int kInfrastructurePosition = 1;
constexpr int kSliderMinimumWidth = 180;
constexpr int kEditMargin = 16;

// An SSID is at most 32 bytes of UTF-8, whatever its characters.
class ByteLimitValidator final : public QValidator {
 public:
  ByteLimitValidator(int maxBytes, QObject* parent) : QValidator(parent), maxBytes_(maxBytes) {}
  State validate(QString& input, int&) const override {
    return input.toUtf8().size() > maxBytes_ ? Invalid : Acceptable;
  }

 private:
  int maxBytes_;
};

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
    : QWidget(parent), card_(card), language_(language) {
  BuildControls();
}

QString SysConfigPageWidget::Caption() const {
  return Str(kCaptionString, language_);
}

void SysConfigPageWidget::BuildControls() {
  auto* grid = new QGridLayout;
  int row = 0;
  grid->addWidget(MakeLabel(ids::kNameLabel), row, 0);
  auto* name = Named(new QLineEdit, ids::kName);
  name->setMaxLength(static_cast<int>(editor::kMaxNameCharacters));
  // Letters typed become upper case.
  connect(name, &QLineEdit::textEdited, name, [name](const QString& text) {
    const int cursor = name->cursorPosition();
    name->setText(text.toUpper());
    name->setCursorPosition(cursor);
  });
  grid->addWidget(name, row++, 1, 1, 3);

  grid->addWidget(MakeLabel(ids::kSsidLabel), row, 0);
  auto* ssid = MakeList(ids::kSsid);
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

  Find<QWidget>(*this, ids::kChannelLabel)->hide();
  Find<QWidget>(*this, ids::kChannel)->hide();
  connect(networkType, &QComboBox::activated, this, [this](int) { ApplyNetworkTypeRule(); });
  connect(useRts, &QCheckBox::clicked, this, [this](bool on) {
    ApplyThresholdRule(on, Find<ThresholdSliderBar>(*this, ids::kRtsSlider), Find<NumericEditBox>(*this, ids::kRtsEdit),
                       static_cast<int>(profiles::kRtsThresholdMax));
  });
  connect(useFrag, &QCheckBox::clicked, this, [this](bool on) {
    ApplyThresholdRule(on, Find<ThresholdSliderBar>(*this, ids::kFragSlider),
                       Find<NumericEditBox>(*this, ids::kFragEdit), static_cast<int>(profiles::kFragThresholdMax));
  });
}

void SysConfigPageWidget::Start(const editor::SysConfigValues& values) {
  values_ = values;
  auto* ssid = Find<QComboBox>(*this, ids::kSsid);
  ssid->clear();
  const std::vector<std::string> choices =
      editor::SsidChoices(values.ssid, tessaly::Bytes(card_.bssListBuffer.data(), card_.bssListBuffer.size()));
  for (const std::string& choice : choices) ssid->addItem(QString::fromStdString(choice));

  if (card_.driverVersion < kNdis51) Find<QWidget>(*this, ids::kCamOnAcPower)->hide();

  auto* rtsEdit = Find<NumericEditBox>(*this, ids::kRtsEdit);
  rtsEdit->PairWithSlider(*this, ids::kRtsSlider);
  rtsEdit->Logic().SetRange(0, static_cast<int>(profiles::kRtsThresholdMax), editor::kThresholdLineStep,
                            editor::kThresholdPageStep);
  auto* fragEdit = Find<NumericEditBox>(*this, ids::kFragEdit);
  fragEdit->PairWithSlider(*this, ids::kFragSlider);
  fragEdit->Logic().SetRange(static_cast<int>(profiles::kFragThresholdMin),
                             static_cast<int>(profiles::kFragThresholdMax), editor::kThresholdLineStep,
                             editor::kThresholdPageStep);

  QtControlView view(*this);
  const auto text = [&](int id, resources::StringId stringId) {
    view.SetText(id, resources::LoadString(stringId, language_));
  };
  text(ids::kPowerGroup, str::kPsmGroup);
  text(ids::kCam, str::kCamMode);
  text(ids::kCamOnAcPower, str::kCamOnAcPower);
  text(ids::kPsm, str::kPsmMode);
  text(ids::kUseRts, str::kRtsThresholdLabel);
  text(ids::kUseFrag, str::kFragmentThresholdLabel);
  text(ids::kTxPowerLabel, str::kTxPowerLabel);
  text(ids::kPreambleLabel, str::kPreambleLabel);
  text(ids::kNetworkTypeLabel, str::kNetworkTypeLabel);
  text(ids::kChannelLabel, str::kChannelText);
  text(ids::kNameLabel, str::kProfileNameColumn);
  text(ids::kSsidLabel, str::kSsidColumn);
  const auto fill = [&](int id, std::initializer_list<resources::StringId> entries) {
    // The lists are rebuilt with their string-table entries.
    auto* list = Find<QComboBox>(*this, id);
    list->clear();
    for (resources::StringId entry : entries) list->addItem(Str(entry, language_));
  };
  fill(ids::kNetworkType, {str::kAdHoc, str::kInfrastructure});
  fill(ids::kPreamble, {str::kAutoPreamble, str::kLongPreamble});
  fill(ids::kTxPower,
       {str::kAuto, str::kPower100, str::kPower75, str::kPower50, str::kPower25, str::kPower10, str::kLowestPower});

  auto* channel = Find<QComboBox>(*this, ids::kChannel);
  channel->clear();
  const std::vector<std::string> entries = editor::ChannelEntries(
      static_cast<std::uint32_t>(card_.regionCode), static_cast<std::uint32_t>(card_.currentWirelessMode));
  for (const std::string& entry : entries) channel->addItem(QString::fromStdString(entry));
  ShowValues(values_);
  if (!entries.empty())
    channel->setCurrentIndex(static_cast<int>(editor::ChannelSelection(entries, values.channelText)));

  ApplyNetworkTypeRule();
  ApplyThresholdRule(values_.useRts, Find<ThresholdSliderBar>(*this, ids::kRtsSlider), rtsEdit,
                     static_cast<int>(profiles::kRtsThresholdMax));
  ApplyThresholdRule(values_.useFrag, Find<ThresholdSliderBar>(*this, ids::kFragSlider), fragEdit,
                     static_cast<int>(profiles::kFragThresholdMax));
}

void SysConfigPageWidget::ShowValues(const editor::SysConfigValues& v) {
  Find<QLineEdit>(*this, ids::kName)->setText(QString::fromStdString(v.name));
  Find<QComboBox>(*this, ids::kSsid)->setEditText(QString::fromStdString(v.ssid));
  Find<QRadioButton>(*this, v.powerMode != 0 ? ids::kPsm : ids::kCam)->setChecked(true);
  Find<QCheckBox>(*this, ids::kCamOnAcPower)->setChecked(v.camOnAcPower);
  const auto select = [&](int id, int position) {
    auto* list = Find<QComboBox>(*this, id);
    list->setCurrentIndex(position >= 0 && position < list->count() ? position : -1);
  };
  select(ids::kNetworkType, static_cast<int>(v.networkType));
  select(ids::kPreamble, v.preamblePosition);
  select(ids::kTxPower, static_cast<int>(v.txPower));
  Find<QCheckBox>(*this, ids::kUseRts)->setChecked(v.useRts);
  Find<QCheckBox>(*this, ids::kUseFrag)->setChecked(v.useFrag);
  // Each box shows its slider's position.
  const auto threshold = [&](int sliderId, int editId, int value) {
    Find<ThresholdSliderBar>(*this, sliderId)->Logic().SetPosition(value);
    Find<NumericEditBox>(*this, editId)->Logic().ShowValue(value);
  };
  threshold(ids::kRtsSlider, ids::kRtsEdit, v.rtsThreshold);
  threshold(ids::kFragSlider, ids::kFragEdit, v.fragThreshold);
}

editor::SysConfigValues SysConfigPageWidget::TakeValues() {
  editor::SysConfigValues v = values_;
  v.name = Find<QLineEdit>(*this, ids::kName)->text().toStdString();
  v.ssid = Find<QComboBox>(*this, ids::kSsid)->currentText().toStdString();
  v.powerMode = Find<QRadioButton>(*this, ids::kPsm)->isChecked() ? 1 : 0;
  v.camOnAcPower = Find<QCheckBox>(*this, ids::kCamOnAcPower)->isChecked();
  v.networkType = static_cast<std::uint32_t>(std::max(0, Find<QComboBox>(*this, ids::kNetworkType)->currentIndex()));
  v.preamblePosition = std::max(0, Find<QComboBox>(*this, ids::kPreamble)->currentIndex());
  v.txPower = static_cast<std::uint32_t>(std::max(0, Find<QComboBox>(*this, ids::kTxPower)->currentIndex()));
  v.useRts = Find<QCheckBox>(*this, ids::kUseRts)->isChecked();
  v.useFrag = Find<QCheckBox>(*this, ids::kUseFrag)->isChecked();
  v.rtsThreshold = Find<ThresholdSliderBar>(*this, ids::kRtsSlider)->value();
  v.fragThreshold = Find<ThresholdSliderBar>(*this, ids::kFragSlider)->value();
  auto* channel = Find<QComboBox>(*this, ids::kChannel);
  if (v.networkType == kInfrastructurePosition && channel->count() > 0) channel->setCurrentIndex(0);
  v.channelText = channel->currentText().toStdString();
  values_ = v;
  return v;
}

void SysConfigPageWidget::ApplyNetworkTypeRule() {
  values_ = TakeValues();
  const bool infrastructure = values_.networkType == kInfrastructurePosition;
  for (int id : {ids::kCam, ids::kPsm, ids::kCamOnAcPower}) Find<QWidget>(*this, id)->setEnabled(infrastructure);
  for (int id : {ids::kChannel, ids::kChannelLabel}) Find<QWidget>(*this, id)->setVisible(!infrastructure);
  for (int id : {ids::kPreamble, ids::kPreambleLabel}) Find<QWidget>(*this, id)->setEnabled(!infrastructure);
  if (infrastructure) values_.preamblePosition = static_cast<int>(editor::PreamblePosition::Auto);
  if (networkTypeHandler_) networkTypeHandler_(infrastructure ? 1 : 0);
  ShowValues(values_);
}

void SysConfigPageWidget::ApplyThresholdRule(bool inForce, ThresholdSliderBar* slider, NumericEditBox* edit,
                                             int offValue) {
  slider->setEnabled(inForce);
  edit->setEnabled(inForce);
  if (inForce) return;
  edit->Logic().ShowValue(offValue);
  slider->Logic().SetPosition(offValue);
}

}  // namespace tessaly::ui
