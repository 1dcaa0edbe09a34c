/*
 * Lets a test run the tray controller without a window, card or supplicant. Calls are logged in
 * public fields, and answers come from others that the test sets beforehand. Two hooks,
 * duringMessage and duringChoice, run test code in the middle of a call, as if events arrived
 * while a message or a choice was open.
 */
#pragma once
// Stand-ins for what the tray controller works with besides the card: its
// window (recording icons, messages and sheet calls), the card finder, the
// supplicant contexts, the rights probe and the process starter.
#include <functional>
#include <string>
#include <vector>

#include "driver/adapter_discovery.h"
#include "driver/card_state.h"
#include "shell/tray_controller.h"
#include "shell/zero_config.h"
#include "support/recording_starter.h"

namespace tessaly::testing {

using driver::AdministratorsGroup;
using driver::CardState;
using driver::RightsProbe;
using driver::TokenGroupsAnswer;
using shell::CardFinder;
using shell::MessageIcon;
using shell::NotificationIcon;
using shell::SupplicantContexts;
using shell::TrayView;

inline constexpr const char* kFakeAdapterKey = "System\\CurrentControlSet\\Control\\Class\\{4D36E972}\\0007";
inline constexpr const char* kFakeInstanceId = "{6B2F1C0A-0000-0000-0000-000000000001}";

struct Message {
  std::string text;
  MessageIcon icon;
};

struct Notification {
  std::string title;
  std::string text;
  NotificationIcon icon;
};

class RecordingView final : public TrayView {
 public:
  // A refused icon (`trayAccepts` false) is still recorded, so `icons` lists attempts and LastIcon
  // may name one that was not accepted.
  bool AddTrayIcon(int iconId, const std::string& tooltip) override {
    icons.push_back(iconId);
    this->tooltip = tooltip;
    return trayAccepts;
  }
  bool ModifyTrayIcon(int iconId, const std::string& tooltip) override {
    icons.push_back(iconId);
    this->tooltip = tooltip;
    return true;
  }
  // Counts only: `icons` and `tooltip` keep their last values after a removal.
  bool RemoveTrayIcon() override {
    ++removals;
    return true;
  }
  void ShowTrayMenu(int menuId) override { menus.push_back(menuId); }
  void ShowMessage(const std::string& text, MessageIcon icon) override {
    messages.push_back({text, icon});
    // Runs after the message was recorded, so the hook already finds it in `messages`. A hook that
    // leads to another message is entered again and has to end that itself.
    if (duringMessage) duringMessage();
  }
  void ShowNotification(const std::string& title, const std::string& text, NotificationIcon icon) override {
    notifications.push_back({title, text, icon});
  }
  bool MainSheetWindowExists() const override { return sheetOpen; }
  // Makes MainSheetWindowExists answer true until CloseMainSheet; a second call still counts in
  // `sheetsCreated`.
  void CreateMainSheet() override {
    ++sheetsCreated;
    sheetOpen = true;
  }
  void RaiseMainSheet() override { ++raises; }
  void CloseMainSheet() override { sheetOpen = false; }
  void UpdateMainSheet() override { ++sheetUpdates; }
  void SetMainSheetIcon(int iconId) override { sheetIcon = iconId; }
  void EndDialog() override { ended = true; }

  int LastIcon() const { return icons.empty() ? 0 : icons.back(); }

  bool trayAccepts = true;
  std::vector<int> icons;
  std::string tooltip;
  int removals = 0;
  std::vector<int> menus;
  std::vector<Message> messages;
  std::function<void()> duringMessage;
  std::vector<Notification> notifications;
  bool sheetOpen = false;
  int sheetsCreated = 0;
  int raises = 0;
  int sheetUpdates = 0;
  int sheetIcon = 0;
  bool ended = false;
};

class FakeFinder final : public CardFinder {
 public:
  // `busy` is called only when `duringChoice` is set, around the hook. `cardThere` is read after
  // it, so the hook can take the card away in the middle of the search. Without a card only
  // `isUsbCard` changes; a path and keys from an earlier search stay in `card`.
  bool DiscoverAdapter(CardState& card, const std::function<void(bool)>& busy) override {
    ++calls;
    if (duringChoice) {
      busy(true);
      duringChoice();
      busy(false);
    }
    if (!cardThere) {
      card.isUsbCard = false;
      return false;
    }
    card.devicePath = "card";
    card.adapterKeyPath = adapterKey;
    card.adapterInstanceId = instanceId;
    card.isUsbCard = usb;
    return true;
  }
  std::string adapterKey = kFakeAdapterKey;
  std::string instanceId = kFakeInstanceId;
  bool cardThere = true;
  bool usb = false;
  int calls = 0;
  std::function<void()> duringChoice;
};

class FakeSupplicant final : public SupplicantContexts {
 public:
  void OpenGlobal() override { calls.push_back("open-global"), global = true; }
  void ReleaseGlobal() override { calls.push_back("release-global"), global = false; }
  bool HasGlobalContext() const override { return global; }
  // Succeeds only while the global context is open, and a failed selection also drops an adapter
  // context held before. ReleaseGlobal itself leaves `adapter` as it is.
  bool SelectAdapter() override {
    calls.push_back("select");
    adapter = global;
    return adapter;
  }
  void ReleaseAdapter() override { calls.push_back("release-adapter"), adapter = false; }
  bool HasAdapterContext() const override { return adapter; }
  bool IsAvailable() const override { return adapter; }
  dot1x::PollOutcome PollSupplicant() override {
    calls.push_back("poll");
    return pollAnswer;
  }

  // What every poll sees.
  dot1x::PollOutcome pollAnswer;
  bool global = false;
  bool adapter = false;
  std::vector<std::string> calls;
};

class AdministratorRights final : public RightsProbe {
 public:
  // Without rights the answer is still Ok but holds no group: a successful reading for a
  // non-administrator, not a failed one.
  TokenGroupsAnswer ReadTokenGroups(std::size_t) override {
    TokenGroupsAnswer answer;
    answer.status = TokenGroupsAnswer::Status::Ok;
    if (administrator) answer.groups.push_back(AdministratorsGroup());
    return answer;
  }
  bool administrator = true;
};

}  // namespace tessaly::testing
