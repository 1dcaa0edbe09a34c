/*
 * Holds the six tray menus as constant arrays built from five shared items and hands them out by
 * numeric menu identifier. TrayMenu maps an identifier to its array, and TrayMenuIds lists the
 * identifiers that have one. All the arrays have static storage, so the returned spans stay valid
 * for the whole run.
 */
#include "resources/tray_menus.h"

#include <array>

namespace tessaly::resources {
namespace {

// The English texts are the menus' own, trailing blank of "Launch" included.
constexpr MenuItem kLaunch{kCommandLaunch, "Launch Config Utilities ", "啟動設定公用程式"};
constexpr MenuItem kUseZeroConfig{kCommandUseZeroConfig, "Use Zero Configuration as Configuration utility",
                                  "改用 Zero Configuration 作為設定公用程式"};
constexpr MenuItem kUseThisUtility{kCommandUseThisUtility, "Use Tessaly as Configuration utility",
                                   "改用 Tessaly 作為設定公用程式"};
constexpr MenuItem kSwitchToAp{kCommandSwitchToAp, "Switch to AP Mode", "切換至 AP 模式"};
constexpr MenuItem kExit{kCommandExit, "Exit", "結束"};

// The items are copied into each array at compile time, so a text edited above changes in every
// menu that shows it. Exit stays last in each.
constexpr std::array kMenu223{kLaunch, kUseZeroConfig, kExit};
constexpr std::array kMenu224{kLaunch, kUseThisUtility, kExit};
constexpr std::array kMenu228{kLaunch, kExit};
constexpr std::array kMenu230{kLaunch, kUseThisUtility, kSwitchToAp, kExit};
constexpr std::array kMenu231{kLaunch, kSwitchToAp, kExit};
constexpr std::array kMenu232{kLaunch, kUseZeroConfig, kSwitchToAp, kExit};

// Kept ascending by value, 223 to 232. A new menu needs an entry here as well as a case in
// TrayMenu.
constexpr std::array kMenuIds{kMenuAdminZeroConfigAvailable,
                              kMenuAdminZeroConfigManages,
                              kMenuPlain,
                              kMenuAdminZeroConfigManagesAp,
                              kMenuPlainAp,
                              kMenuAdminZeroConfigAvailableAp};

}  // namespace

std::span<const MenuItem> TrayMenu(int menuId) {
  switch (menuId) {
    case kMenuAdminZeroConfigAvailable:
      return kMenu223;
    case kMenuAdminZeroConfigManages:
      return kMenu224;
    case kMenuPlain:
      return kMenu228;
    case kMenuAdminZeroConfigManagesAp:
      return kMenu230;
    case kMenuPlainAp:
      return kMenu231;
    case kMenuAdminZeroConfigAvailableAp:
      return kMenu232;
    default:
      return {};
  }
}

std::span<const int> TrayMenuIds() {
  return kMenuIds;
}

}  // namespace tessaly::resources
