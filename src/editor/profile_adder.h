#pragma once
// The profile list's Add as other pages reach it: the site survey turns a
// scanned network into a profile through the same editor and list.
#include <cstdint>
#include <string>

namespace tessaly::editor {

struct AddProfileStart {
  std::string ssid;
  std::uint32_t encryption = 1;      // stored encryption status
  std::uint32_t authentication = 0;  // NDIS authentication mode
  std::uint32_t networkType = 1;     // 0 ad hoc, 1 infrastructure
  std::uint32_t channel = 1;
};

class ProfileAdder {
 public:
  virtual ~ProfileAdder() = default;
  // Runs the editor in add mode with a fresh default name and these starting
  // values; on OK the list gains the row. True when the editor ended with OK.
  virtual bool AddProfile(const AddProfileStart& start) = 0;
};

}  // namespace tessaly::editor
