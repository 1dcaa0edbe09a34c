#pragma once
// The card selection dialog: when discovery finds several cards of the
// family, the user picks the one this utility manages from a drop-down list;
// four read-only fields describe the card selected in the list.
#include <QDialog>
#include <cstddef>
#include <optional>
#include <vector>

#include "driver/adapter_discovery.h"
#include "platform/device_tree.h"
#include "platform/ui/prompt_service.h"
#include "resources/string_table.h"

class QComboBox;

namespace tessaly::ui {

namespace select_card_ids {
inline constexpr int kCardList = 1094;
inline constexpr int kDescription = 1095;
inline constexpr int kHardwareId = 1097;
inline constexpr int kLocation = 1098;
inline constexpr int kManufacturer = 1099;
inline constexpr int kOk = 1;
}  // namespace select_card_ids

class CSelectCardDlg final : public QDialog {
 public:
  // `candidates` are positions in `devices`; item i of the list is candidate i.
  CSelectCardDlg(const std::vector<platform::DeviceEntry>& devices, std::vector<std::size_t> candidates,
                 resources::Language language, QWidget* parent = nullptr);

  // The position in the device list of the card selected when OK was
  // pressed; none before that.
  std::optional<std::size_t> Chosen() const { return chosen_; }

 private:
  void ShowCandidate(int item);
  void OnOk();

  const std::vector<platform::DeviceEntry>& devices_;
  std::vector<std::size_t> candidates_;
  QComboBox* list_ = nullptr;
  std::optional<std::size_t> chosen_;
};

// CardChooser over the dialog, run through a DialogRunner. A dialog closed
// without OK (Escape) gives no choice; discovery then takes the first card.
class DialogCardChooser final : public driver::CardChooser {
 public:
  DialogCardChooser(DialogRunner& runner, resources::Language language) : runner_(runner), language_(language) {}
  std::optional<std::size_t> Choose(const std::vector<platform::DeviceEntry>& devices,
                                    const std::vector<std::size_t>& candidates) override;

 private:
  DialogRunner& runner_;
  resources::Language language_;
};

}  // namespace tessaly::ui
