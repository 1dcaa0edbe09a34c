#pragma once
// The tray icon's six context menus as data: which commands each offers, in
// order, with their texts in both languages. The tray controller picks the
// menu by the rights, the configuration-service state and the access-point
// capability, then builds the pop-up from these rows.
#include <span>
#include <string>

#include "resources/string_table.h"

namespace tessaly::resources {

// Menu-command identifiers of the tray menus.
inline constexpr int kCommandLaunch = 32774;  // open the main sheet
inline constexpr int kCommandExit = 32776;
inline constexpr int kCommandUseZeroConfig = 32777;   // hand the card to the system service
inline constexpr int kCommandUseThisUtility = 32780;  // take the card back
inline constexpr int kCommandSwitchToAp = 32781;      // access-point mode
// The desktop notifications' on/off switch, a check mark the tray window
// adds before Exit in every menu.
inline constexpr int kCommandShowNotifications = 32790;

// Tray menu identifiers.
inline constexpr int kMenuAdminZeroConfigAvailable = 223;
inline constexpr int kMenuAdminZeroConfigManages = 224;
inline constexpr int kMenuPlain = 228;
inline constexpr int kMenuAdminZeroConfigManagesAp = 230;
inline constexpr int kMenuPlainAp = 231;
inline constexpr int kMenuAdminZeroConfigAvailableAp = 232;

struct MenuItem {
  int command;
  const char* english;
  const char* chinese;  // UTF-8

  std::string Text(Language language) const { return language == Language::TraditionalChinese ? chinese : english; }
};

// The items of tray menu `menuId` in display order; empty for an unknown id.
std::span<const MenuItem> TrayMenu(int menuId);

// The identifiers of every tray menu, ascending.
std::span<const int> TrayMenuIds();

}  // namespace tessaly::resources
