#include "driver/supported_cards.h"

#include <cctype>
#include <string>

namespace tessaly::driver {

std::optional<CardBus> MatchSupportedCard(std::string_view hardwareId) {
  if (hardwareId.size() < kHardwareIdLength) return std::nullopt;
  std::string prefix(hardwareId.substr(0, kHardwareIdLength));
  for (char& c : prefix) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  for (std::string_view id : kSupportedUsbIds) {
    if (prefix == id) return CardBus::Usb;
  }
  for (std::string_view id : kSupportedPciIds) {
    if (prefix == id) return CardBus::Pci;
  }
  if (prefix == kLinuxWirelessBridgeId) return CardBus::Pci;
  return std::nullopt;
}

}  // namespace tessaly::driver
