/*
 * Checks the two lists of supported hardware IDs and the lookup that turns a device's ID string
 * into the bus its card sits on, or into no value.
 */
#include "driver/supported_cards.h"

#include <gtest/gtest.h>

namespace tessaly::driver {
namespace {

TEST(SupportedCards, ListsHaveTheDeclaredShape) {
  for (std::string_view id : kSupportedPciIds) {
    // An entry such as PCI\VEN_7E55&DEV_4400 counts 4+4+4+1+4+4 = 21 characters, the length the
    // lookup compares.
    EXPECT_EQ(id.size(), kHardwareIdLength);
    EXPECT_EQ(id.substr(0, 8), "PCI\\VEN_");
  }
  for (std::string_view id : kSupportedUsbIds) {
    EXPECT_EQ(id.size(), kHardwareIdLength);
    EXPECT_EQ(id.substr(0, 8), "USB\\VID_");
  }
  EXPECT_EQ(kLinuxWirelessBridgeId.size(), kHardwareIdLength);
}

// Text after the 21st character is ignored, while DEV_440, one character short, must not match.
TEST(SupportedCards, MatchesByFirst21CharactersWithoutCase) {
  struct Case {
    const char* id;
    std::optional<CardBus> bus;
  };
  const Case cases[] = {
      {"PCI\\VEN_7E55&DEV_4400", CardBus::Pci}, {"pci\\ven_7e55&dev_4401&SUBSYS_00011234&REV_01", CardBus::Pci},
      {"USB\\VID_7E55&PID_441a", CardBus::Usb}, {"USB\\VID_7E55&PID_4422\\5&1A2B", CardBus::Usb},
      {"PCI\\VEN_7E55&DEV_440", std::nullopt},  {"PCI\\VEN_8086&DEV_4400", std::nullopt},
      {"PCI\\VEN_7E55&DEV_44F0", CardBus::Pci},  // the Linux wireless bridge
      {"PCI\\VEN_7E55&DEV_44F1", std::nullopt}, {"", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(MatchSupportedCard(c.id), c.bus) << c.id;
}

}  // namespace
}  // namespace tessaly::driver
