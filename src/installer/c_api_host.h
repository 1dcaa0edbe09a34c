#pragma once
// InstallerHost over the C host table an entry point receives.
#include "installer/cardsetup_api.h"
#include "installer/installer_host.h"

namespace tessaly::installer {

class CApiHost final : public InstallerHost {
 public:
  explicit CApiHost(const CardsetupHost& table) : table_(table) {}
  // A table this library can use: the right version, every function set.
  static bool Usable(const CardsetupHost& table);

  std::optional<std::string> GetProperty(std::string_view name, std::size_t room) override;
  bool SetProperty(std::string_view name, std::string_view value) override;
  void ProcessMessage(InstallMessage type, const Record& record) override;
  ProductState QueryProductState(std::string_view productCode) override;
  bool RemoveProduct(std::string_view productCode) override;
  Answer Ask(std::string_view text, std::string_view caption, Buttons buttons) override;
  void Trace(std::string_view line) override;

 private:
  const CardsetupHost& table_;
};

}  // namespace tessaly::installer
