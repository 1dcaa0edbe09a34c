/*
 * Fills a SetupSettings from an IniFile in a fixed order: the chained values, the utility and
 * product values with their defaults, then the two lists. Entry 0 of each list takes its texts
 * from unnumbered keys in the chain, while higher entries use numbered keys. The settings outlive
 * one read, so a list keeps its earlier length when no usable count is found, until
 * ReleaseReadEntries shortens it.
 */
#include "installer/setup_settings.h"

#include <algorithm>

namespace tessaly::installer {
namespace {

// A count below 2 leaves the count as it was; the lists hold only so many.
std::size_t ReadCount(const IniFile& ini, std::string_view section, std::string_view key, std::size_t current,
                      std::size_t limit) {
  // With a limit of 32, "40" gives 32, while "1", a missing key or a text without leading digits
  // returns the current count.
  const std::uint32_t count = LeadingNumber(ini.Read(section, key));
  if (count < 2) return current;
  return std::min<std::size_t>(count, limit);
}

std::string Numbered(std::string_view stem, std::size_t i) {
  return std::string(stem) + std::to_string(i);
}

}  // namespace

void SetupSettings::ReleaseReadEntries() {
  devices.resize(1);
  infFiles.resize(1);
}

void ReadSetupSettings(const IniFile& ini, SetupSettings& settings) {
  // Each value of the chain is read only when the one before gave a value.
  struct Link {
    std::string_view section;
    std::string_view key;
    // Some of these point into the two vectors, so the chain must finish before the resize calls
    // below, which may move the elements.
    std::string* field;
  };
  // Its value goes no further than the chain, but when it is empty the utility key and both window
  // titles are not read.
  std::string infFile9x;
  const Link chain[] = {
      {"CURRENTDEVICE", "CURRENT_DEV_ID", &settings.devices[0].id},
      {"CURRENTDEVICE", "CURRENT_DEVICE_NAME", &settings.devices[0].name},
      {"INFFILES", "INF_FILE", &settings.infFiles[0]},
      {"INFFILES", "INF_FILE_9X", &infFile9x},
      {"INSTALLDIRS", "UTILITYINSTALLDIR", &settings.utilityKey},
      {"WLANNAMES", "WLAN_WINDOW_NAME", &settings.windowTitle},
      {"WLANNAMES", "AP_WINDOW_NAME", &settings.apWindowTitle},
  };
  // The empty value is stored before the loop stops, so the field that ends the chain is cleared
  // and the later ones keep what they held.
  for (const Link& link : chain) {
    *link.field = ini.Read(link.section, link.key);
    if (link.field->empty()) break;
  }

  settings.utilityFile = ini.Read("INSTALLDIRS", "QuilletFile");
  const std::string quit = ini.Read("INSTALLDIRS", "QuilletQuitMsg", kQuitCommandRoom);
  settings.productName = ini.Read("PRODUCTPROPERTIES", "PRODUCTNAME", kProductNameRoom);
  // The default applies only to an empty value; a text that does not start with a digit gives
  // command 0.
  settings.quitCommand = quit.empty() ? kDefaultQuitCommand : LeadingNumber(quit);
  if (settings.windowTitle.empty()) settings.windowTitle = kDefaultWindowTitle;
  if (settings.utilityFile.empty()) settings.utilityFile = kDefaultUtilityFile;

  settings.devices.resize(ReadCount(ini, "CURRENTDEVICE", "CURRENT_DEV_NUM", settings.devices.size(), kMaxDevices));
  settings.indexedMode = false;
  for (std::size_t i = 0; i < settings.devices.size(); ++i) {
    const std::string index = ini.Read("DEVINFINDEX", Numbered("INDEX", i), kIndexRoom);
    // An index of "0" turns the mode on too, since the test is on the text and not on the number.
    if (!index.empty()) settings.indexedMode = true;
    settings.devices[i].infIndex = LeadingNumber(index);
  }
  // Starts at 1 because the chain has already dealt with entry 0.
  for (std::size_t i = 1; i < settings.devices.size(); ++i) {
    settings.devices[i].id = ini.Read("CURRENTDEVICE", Numbered("CURRENT_DEV_ID", i));
    settings.devices[i].name = ini.Read("CURRENTDEVICE", Numbered("CURRENT_DEVICE_NAME", i));
  }

  settings.infFiles.resize(ReadCount(ini, "INFFILES", "INF_FILE_NUM", settings.infFiles.size(), kMaxInfFiles));
  for (std::size_t j = 1; j < settings.infFiles.size(); ++j) {
    settings.infFiles[j] = ini.Read("INFFILES", Numbered("INF_FILE", j));
  }
}

}  // namespace tessaly::installer
