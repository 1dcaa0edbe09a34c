#pragma once
// A system root laid out as an installation leaves it: the card folder with
// its settings file and INF files, the utility folder, the Windows folder,
// and the registry keys that name the folders.
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "platform/registry.h"
#include "support/test_root.h"

namespace tessaly::installer::testing {

inline void WriteText(const std::filesystem::path& file, const std::string& text) {
  std::filesystem::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << text;
}

inline std::string ReadText(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

struct PreparedRoot {
  tessaly::testing::TestRoot root;
  std::unique_ptr<platform::Registry> registry = platform::OpenSystemRegistry();
  std::filesystem::path card = root / "card";
  std::filesystem::path utility = root / "utility";
  std::filesystem::path windows = root / "windows";

  PreparedRoot() {
    registry->CreateKey(platform::RegRoot::LocalMachine, "Software\\Card");
    registry->SetText(platform::RegRoot::LocalMachine, "Software\\Card", "InstallDir", card.string() + "/");
    registry->CreateKey(platform::RegRoot::LocalMachine, "Software\\Util");
    registry->SetText(platform::RegRoot::LocalMachine, "Software\\Util", "InstallDir", utility.string() + "/");
    std::filesystem::create_directories(card);
    std::filesystem::create_directories(utility);
  }
  void Settings(const std::string& ini) const { WriteText(card / "Cardsetup.INI", ini); }
};

// The settings of a card with two devices and two INF files.
inline constexpr const char* kCardSettings =
    "[CURRENTDEVICE]\nCURRENT_DEV_ID=VEN_1814&DEV_0301\nCURRENT_DEVICE_NAME=pci\\ven_1814&dev_0301\n"
    "CURRENT_DEV_NUM=2\nCURRENT_DEV_ID1=VID_148F&PID_2573\nCURRENT_DEVICE_NAME1=usb\\vid_148f&pid_2573\n"
    "[INFFILES]\nINF_FILE=card.inf\nINF_FILE_9X=card9x.inf\nINF_FILE_NUM=2\nINF_FILE1=usb.inf\n"
    "[INSTALLDIRS]\nUTILITYINSTALLDIR=Software\\Util\nQuilletFile=Tessaly.exe\nQuilletQuitMsg=18\n"
    "[WLANNAMES]\nWLAN_WINDOW_NAME=Monitor\nAP_WINDOW_NAME=Ap Monitor\n";

}  // namespace tessaly::installer::testing
