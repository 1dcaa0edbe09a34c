#pragma once
// The logic of the "Advanced" page: the card-wide radio settings shown in
// their controls, kept consistent as boxes are clicked and the wireless
// mode changes, stored and sent by Apply; and the radio switch, which acts
// at once.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "advanced/advanced_rules.h"
#include "advanced/advanced_settings.h"
#include "platform/control_view.h"
#include "resources/string_table.h"

namespace tessaly::advanced {

namespace advanced_ids {
inline constexpr int kWirelessModeLabel = 1212;
inline constexpr int kWirelessMode = 1107;
inline constexpr int kAdhocModeLabel = 1158;
inline constexpr int kAdhocMode = 1108;
inline constexpr int kBgProtectionLabel = 1207;
inline constexpr int kBgProtection = 1118;
inline constexpr int kTxRateLabel = 1208;
inline constexpr int kTxRate = 1113;
inline constexpr int kTxBurst = 1109;
inline constexpr int kFastRoaming = 1117;
inline constexpr int kRoamThreshold = 1106;
inline constexpr int kRoamUnit = 1219;
inline constexpr int kCcxGroup = 1223;
inline constexpr int kCcx = 1112;
inline constexpr int kCckm = 1110;
inline constexpr int kRadioMeasurements = 1114;
inline constexpr int kNonServingMeasurements = 1115;
inline constexpr int kLimitLabel = 1224;
inline constexpr int kLimit = 1220;
inline constexpr int kLimitUnit = 1225;
inline constexpr int kQos = 1116;
inline constexpr int kRegionGroup = 1227;
inline constexpr int kRegion = 1000;
inline constexpr int kRadioBitmap = 1105;
inline constexpr int kRadioSwitch = 1006;
inline constexpr int kApply = 1111;
}  // namespace advanced_ids

// The radio state pictures.
inline constexpr int kRadioOnBitmap = 188;
inline constexpr int kRadioOffBitmap = 189;

// The page's window as its logic sees it: the common controls plus the drop-
// down lists, the picture and the page's message box.
class AdvancedPageView : public platform::ControlView {
 public:
  static constexpr int kNoSelection = -1;
  virtual void SetItems(int listId, const std::vector<std::string>& items) = 0;
  // kNoSelection, or a position the list does not hold, selects nothing.
  virtual void SetSelection(int listId, int position) = 0;
  virtual int Selection(int listId) const = 0;
  virtual void ShowBitmap(int controlId, int bitmapId) = 0;
  // A message box with an OK button.
  virtual void ShowMessage(const std::string& text) = 0;
};

struct AdvancePageServices {
  AdvancedPageView& view;
  CardAccess card;
  resources::Language language;
  // The activation with the adapter-wide settings, when the radio comes on.
  std::function<void()> reapplyConfiguration;
  // A scan after the radio switch (the site survey refills its list from it).
  std::function<void()> requestScan;
};

class CAdvancePage {
 public:
  explicit CAdvancePage(AdvancePageServices services);
  CAdvancePage(const CAdvancePage&) = delete;
  CAdvancePage& operator=(const CAdvancePage&) = delete;

  void OnInitPage();
  void OnApply();
  void OnRadioSwitch();
  void OnWirelessModeChanged();
  void OnCcxClicked() { OnCheckClicked(CcxClick::kCcx); }
  void OnRadioMeasurementsClicked() { OnCheckClicked(CcxClick::kRadioMeasurements); }
  void OnNonServingClicked() { OnCheckClicked(CcxClick::kNonServingMeasurements); }
  void OnFastRoamingClicked() { OnCheckClicked(CcxClick::kFastRoaming); }

  const AdvancedValues& Values() const { return values_; }
  int RadioBitmap() const { return services_.card.card.radioOn ? kRadioOnBitmap : kRadioOffBitmap; }

 private:
  std::string Text(resources::StringId id) const;
  std::vector<std::string> Texts(const std::vector<resources::StringId>& ids) const;
  void OnCheckClicked(CcxClick click);
  // The controls into the values; number fields that do not hold a number
  // in range keep the value they had.
  void ReadControls();
  void ShowValues();
  void RefreshEnabledStates();
  void FillModeLists();
  void ShowRadioState();

  AdvancePageServices services_;
  AdvancedPageView& view_;
  AdvancedValues values_;
  bool firstShow_ = true;
  // A switch the card takes only on a retry is shown then, if the page still
  // exists: the channel's callback holds only a weak reference to this.
  std::shared_ptr<CAdvancePage*> self_ = std::make_shared<CAdvancePage*>(this);
};

}  // namespace tessaly::advanced
