#pragma once
// The way to a card's driver: open by device path, one request carrying an OID
// and a payload, close. A connection is one "open"; it closes when destroyed.
#include <cstdint>
#include <memory>
#include <span>
#include <string>

namespace tessaly::platform {

class DeviceConnection {
 public:
  virtual ~DeviceConnection() = default;

  // Sends one request. For a query the driver fills `payload`; for a set (OID
  // carrying the set flag) it reads it. On failure `payload` is left as the
  // caller prepared it. `bytesReturned` is what the driver reports.
  virtual bool Request(std::uint32_t oid, std::span<std::uint8_t> payload, std::uint32_t& bytesReturned) = 0;
};

class DeviceTransport {
 public:
  virtual ~DeviceTransport() = default;
  // nullptr when the path cannot be opened (no card, no driver, empty path).
  virtual std::unique_ptr<DeviceConnection> Open(const std::string& devicePath) = 0;
};

}  // namespace tessaly::platform
