#pragma once
// Who manages the card, for tessalyctl: the answer the tray's poll gives
// (NetworkManager for a real interface, the registry stand-in for the
// simulated card), the refusal of commands that would configure a card the
// competing service manages, and the two hand-overs of the tray menu.
#include <string>

#include "cli/cli_session.h"
#include "profiles/configuration_activation.h"
#include "shell/network_manager_service.h"
#include "shell/zero_config.h"

namespace tessaly::cli {

class CardManager {
 public:
  // After session.BringUpCard.
  explicit CardManager(CliSession& session);

  // Whether the competing service manages the card now.
  bool OthersManage();
  // Its name as a user knows it.
  std::string OthersName();
  // False, with a message on stderr naming `command` and the way to take the
  // card over, while the competing service manages the card.
  bool AllowsConfiguring(const char* command);
  // "Use Tessaly as Configuration utility" (32780).
  profiles::ActivationResult TakeOver() { return switch_.UseThisUtility(); }
  // The other menu entry (32777).
  void GiveBack() { switch_.UseZeroConfig(); }

 private:
  CliSession& session_;
  shell::RegistryZeroConfigService standIn_;
  shell::CompetingServiceForCard competing_;
  shell::ZeroConfigSwitch switch_;
};

}  // namespace tessaly::cli
