/*
 * Compares the upper-cased first 21 characters of a hardware identifier with the USB list, the PCI
 * list and the bridge's identifier in turn; a shorter identifier or one without a match gives no
 * bus.
 */
#include "driver/supported_cards.h"

#include <string>

#include "platform/ascii_case.h"

namespace tessaly::driver {

std::optional<CardBus> MatchSupportedCard(std::string_view hardwareId) {
  if (hardwareId.size() < kHardwareIdLength) return std::nullopt;
  const std::string prefix = platform::AsciiUpperCase(hardwareId.substr(0, kHardwareIdLength));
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
