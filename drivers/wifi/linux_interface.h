#pragma once
// What the bridge reads and switches on the machine beside the supplicant:
// the interface's address and counters under /sys/class/net/IFACE/, the
// radio's rfkill switches, the version of the kernel driver, and clearing
// the addresses another manager left.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "wifi/scan_list.h"

namespace tessaly::wifi {

struct InterfaceCounters {
  std::uint64_t rxPackets = 0, txPackets = 0, rxBytes = 0, txBytes = 0;
  std::uint64_t rxErrors = 0, txErrors = 0, rxDropped = 0, multicast = 0, rxCrcErrors = 0;
};

struct RadioSwitches {
  bool softBlocked = false;
  bool hardBlocked = false;
};

class SystemInterface {
 public:
  virtual ~SystemInterface() = default;
  virtual std::optional<Mac> Address() = 0;
  virtual InterfaceCounters Counters() = 0;
  // nullopt when the radio has no rfkill switch.
  virtual std::optional<RadioSwitches> Radio() = 0;
  // Blocking takes the interface down with the radio; unblocking brings it
  // up again, so the supplicant can rejoin.
  virtual bool SetSoftBlocked(bool blocked) = 0;
  // The driver version as the card reports it: major in the high byte.
  virtual std::uint16_t DriverVersion() = 0;
  // Removes what another manager left on the interface (its addresses and
  // routes), so the bridge's DHCP client starts on a clean interface.
  virtual bool ClearAddresses() = 0;
};

// "6.1.0-18-amd64" or "1.2" → 0x0601 / 0x0102; 0 when it starts with no number.
std::uint16_t VersionCodeOf(const std::string& text);

// The interface as Linux shows it. `sysRoot` is "/sys" (tests give a copy).
class LinuxInterface final : public SystemInterface {
 public:
  LinuxInterface(std::string name, std::filesystem::path sysRoot = "/sys");
  std::optional<Mac> Address() override;
  InterfaceCounters Counters() override;
  std::optional<RadioSwitches> Radio() override;
  bool SetSoftBlocked(bool blocked) override;
  std::uint16_t DriverVersion() override;
  bool ClearAddresses() override;

 private:
  std::optional<std::filesystem::path> RfkillFolder() const;
  bool BringUp();
  std::string name_;
  std::filesystem::path netFolder_;
  std::filesystem::path sysRoot_;
};

}  // namespace tessaly::wifi
