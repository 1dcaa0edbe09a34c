#pragma once
// The hardware identifiers of the cards this software drives: 3 PCI and 19
// USB identifiers, each exactly 21 characters, digits upper case. A device
// matches when the first 21 characters of its (upper-cased) hardware
// identifier equal an entry, so subsystem suffixes do not matter.
#include <array>
#include <optional>
#include <string_view>

namespace tessaly::driver {

inline constexpr std::size_t kHardwareIdLength = 21;

inline constexpr std::array<std::string_view, 3> kSupportedPciIds = {
    "PCI\\VEN_7E55&DEV_4400",
    "PCI\\VEN_7E55&DEV_4401",
    "PCI\\VEN_7E55&DEV_4402",
};

inline constexpr std::array<std::string_view, 19> kSupportedUsbIds = {
    "USB\\VID_7E55&PID_4410", "USB\\VID_7E55&PID_4411", "USB\\VID_7E55&PID_4412", "USB\\VID_7E55&PID_4413",
    "USB\\VID_7E55&PID_4414", "USB\\VID_7E55&PID_4415", "USB\\VID_7E55&PID_4416", "USB\\VID_7E55&PID_4417",
    "USB\\VID_7E55&PID_4418", "USB\\VID_7E55&PID_4419", "USB\\VID_7E55&PID_441A", "USB\\VID_7E55&PID_441B",
    "USB\\VID_7E55&PID_441C", "USB\\VID_7E55&PID_441D", "USB\\VID_7E55&PID_441E", "USB\\VID_7E55&PID_441F",
    "USB\\VID_7E55&PID_4420", "USB\\VID_7E55&PID_4421", "USB\\VID_7E55&PID_4422",
};

// The bridge to a Linux wireless interface (tessaly-wifid) registers with
// an identifier of its own, outside the vendor's range, and counts as a PCI
// card: a laptop's built-in radio sits on its PCI bus.
inline constexpr std::string_view kLinuxWirelessBridgeId = "PCI\\VEN_7E55&DEV_44F0";
// Its device entry's location: this text, then the interface's name.
inline constexpr std::string_view kLinuxInterfaceLocation = "Linux network interface ";

enum class CardBus { Pci, Usb };

// Which list a hardware identifier matches (case-insensitive, first 21
// characters), if any.
std::optional<CardBus> MatchSupportedCard(std::string_view hardwareId);

}  // namespace tessaly::driver
