/*
 * Lets the user pick one of several devices and returns its position in the full device list. Two
 * kinds of index meet here: a list item is a position among the candidates, and the candidate's
 * value is a position in the devices. Each change of selection refreshes the read-only fields, and
 * OK stores the choice before closing. The dialog holds the device list by reference, so that list
 * must outlive it; Choose runs the dialog entirely within its own call.
 */
#include "adapter/ui/select_card_dlg.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "platform/ui/widget_builders.h"
#include "resources/ui/ui_texts.h"

namespace tessaly::ui {

namespace ids = select_card_ids;

CSelectCardDlg::CSelectCardDlg(const std::vector<platform::DeviceEntry>& devices, std::vector<std::size_t> candidates,
                               resources::Language language, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),  // no system menu
      devices_(devices),
      candidates_(std::move(candidates)) {
  const TemplateTexts texts(resources::kSelectCardDialog, language);
  setWindowTitle(texts.Caption());
  setModal(true);

  list_ = Named(new QComboBox, ids::kCardList);
  for (std::size_t candidate : candidates_) {
    QString name;
    // A candidate outside the device list still gets an item, with an empty name, so that item i
    // keeps matching candidate i.
    if (candidate < devices_.size()) {
      const platform::DeviceEntry& device = devices_[candidate];
      name = QString::fromStdString(device.friendlyName.empty() ? device.deviceDescription : device.friendlyName);
    }
    list_->addItem(name);
  }

  auto* grid = new QGridLayout;
  grid->addWidget(MakeLabel(kNoControlId, texts.At(0)), 0, 0, 1, 2);
  int row = 1;
  // Each field with the label the template puts in front of it.
  const auto addRow = [&](QWidget* field, int fieldId) {
    grid->addWidget(MakeLabel(kNoControlId, texts.LabelBefore(fieldId)), row, 0);
    grid->addWidget(field, row, 1);
    ++row;
  };
  addRow(list_, ids::kCardList);
  addRow(MakeReadOnlyEdit(ids::kDescription), ids::kDescription);
  addRow(MakeReadOnlyEdit(ids::kHardwareId), ids::kHardwareId);
  addRow(MakeReadOnlyEdit(ids::kLocation), ids::kLocation);
  addRow(MakeReadOnlyEdit(ids::kManufacturer), ids::kManufacturer);
  grid->setColumnStretch(1, 1);

  LayOutWithOkButton(this, grid, texts.Of(ids::kOk), [this] { OnOk(); });
  setMinimumWidth(460);

  connect(list_, &QComboBox::currentIndexChanged, this, [this](int item) { ShowCandidate(item); });
  list_->setCurrentIndex(candidates_.empty() ? -1 : 0);
  // The combo box makes its first item current while it is being filled, so setting index 0 again
  // emits no signal; this call fills the fields for the initial selection.
  ShowCandidate(list_->currentIndex());
}

void CSelectCardDlg::ShowCandidate(int item) {
  QtControlView view(*this);
  const platform::DeviceEntry* device = nullptr;
  // With candidates {2, 5}, item 1 shows device 5. The sign is tested before the cast, which would
  // turn -1 into a huge position.
  if (item >= 0 && static_cast<std::size_t>(item) < candidates_.size() && candidates_[item] < devices_.size()) {
    device = &devices_[candidates_[item]];
  }
  // A property that cannot be read shows as an empty text.
  view.SetText(ids::kDescription, device ? device->deviceDescription : std::string());
  view.SetText(ids::kHardwareId, device && !device->hardwareIds.empty() ? device->hardwareIds.front() : std::string());
  view.SetText(ids::kLocation, device ? device->location : std::string());
  view.SetText(ids::kManufacturer, device ? device->manufacturer : std::string());
}

void CSelectCardDlg::OnOk() {
  const int item = list_->currentIndex();
  // With nothing selected the dialog is still accepted but `chosen_` stays empty, so Choose
  // returns no choice, just as after a cancel.
  if (item >= 0 && static_cast<std::size_t>(item) < candidates_.size()) chosen_ = candidates_[item];
  accept();
}

std::optional<std::size_t> DialogCardChooser::Choose(const std::vector<platform::DeviceEntry>& devices,
                                                     const std::vector<std::size_t>& candidates) {
  CSelectCardDlg dialog(devices, candidates, language_);
  if (runner_.Run(dialog) != QDialog::Accepted) return std::nullopt;
  return dialog.Chosen();
}

}  // namespace tessaly::ui
