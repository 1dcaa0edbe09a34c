#pragma once
// Plug and Play as the installer library uses it: the device tree for the
// cursor, the present devices for removal, re-enumeration, and the OEM INF
// copies of the system's INF folder.
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace tessaly::installer {

// A snapshot of the device tree; node 0 is the root.
struct DeviceTreeSnapshot {
  struct Node {
    std::optional<std::vector<std::string>> hardwareIds;  // nullopt: cannot be read
    std::optional<std::size_t> parent;
    std::vector<std::size_t> children;
  };
  std::vector<Node> nodes{Node{}};

  std::size_t Add(std::size_t parent, std::optional<std::vector<std::string>> hardwareIds);
};

struct PresentDevice {
  std::string instance;
  enum class IdRead { kRead, kNoProperty, kFailed } idRead = IdRead::kRead;
  std::vector<std::string> hardwareIds;
};

class DeviceSetup {
 public:
  virtual ~DeviceSetup() = default;
  virtual DeviceTreeSnapshot Tree() = 0;
  virtual std::vector<PresentDevice> PresentDevices() = 0;
  virtual bool Remove(const std::string& instance) = 0;
  virtual bool Reenumerate() = 0;
  // nullopt when the platform offers no such call.
  virtual std::optional<bool> PendingInstalls() = 0;
  // Copies an INF into the INF folder as oemN.inf unless an identical copy is
  // there; the name of the copy.
  virtual std::optional<std::string> CopyOemInf(const std::string& source) = 0;
  // The platform's own removal of an OEM INF; nullopt when it has none.
  virtual std::optional<bool> UninstallOemInf(const std::string& fileName) = 0;
};

}  // namespace tessaly::installer
