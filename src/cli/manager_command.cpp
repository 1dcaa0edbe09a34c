// tessalyctl manager: who manages the card, and the tray menu's two
// hand-overs between this utility and the competing configuration service.
#include <cstdio>
#include <string>

#include "cli/card_manager.h"
#include "cli/cli_session.h"
#include "cli/cli_text.h"
#include "cli/commands.h"

namespace tessaly::cli {
namespace {

void PrintUsage() {
  std::printf(
      "Usage: tessalyctl manager [show] | use-tessaly | use-system\n"
      "  show         who manages the card: 'manager: Tessaly' or the competing service\n"
      "               (NetworkManager for a real interface)\n"
      "  use-tessaly  takes the card over and sends the configuration in force to it\n"
      "               (NetworkManager only lets go of this card; it keeps running)\n"
      "  use-system   gives the card back to the competing service\n"
      "Exit status: 0 ok, 1 no card or not allowed, 2 bad arguments.\n");
}

}  // namespace

// The arguments are checked before a session is opened, so a usage error ends without touching the
// card.
int RunManagerCommand(const Args& args) {
  if (WantsHelp(args)) {
    PrintUsage();
    return kExitOk;
  }
  // No argument means show; more than one is refused below, so front() is then the only one.
  const std::string action = args.empty() ? "show" : args.front();
  if (args.size() > 1 || (action != "show" && action != "use-tessaly" && action != "use-system")) {
    return ReportUsageError("manager", "takes one of show, use-tessaly, use-system");
  }
  std::string error;
  auto session = CliSession::Open(error);
  if (!session) {
    std::fprintf(stderr, "tessalyctl manager: %s\n", error.c_str());
    return kExitFailed;
  }
  if (!session->BringUpCard("manager")) return kExitFailed;
  CardManager manager(*session);
  if (action == "show") {
    // If OthersName returns a temporary string, it lives until printf has returned, so the pointer
    // from c_str stays valid for the call.
    std::printf("manager: %s\n", manager.OthersManage() ? manager.OthersName().c_str() : "Tessaly");
    return kExitOk;
  }
  // Tested after show has returned, so seeing who manages the card needs no special rights; only
  // the two hand-overs do.
  if (!session->card().isAdministrator) {
    std::fprintf(stderr, "tessalyctl manager: only root and members of 'netdev' may hand the card over\n");
    return kExitFailed;
  }
  if (action == "use-system") {
    manager.GiveBack();
    std::printf("manager: %s\n", manager.OthersName().c_str());
    return kExitOk;
  }
  {
    // The surrounding block limits the lock to TakeOver: it is released before CompleteActivation
    // runs, and also on the early return.
    const auto lock = session->LockActivations();
    if (manager.TakeOver() == profiles::ActivationResult::kSecretsUnrevealable) {
      ReportUnrevealableSecrets("manager use-tessaly", "the configuration in force", session->protection());
      return kExitFailed;
    }
  }
  const int result = session->CompleteActivation("manager use-tessaly");
  // The new manager is reported only when the activation completed; otherwise the exit status of
  // CompleteActivation is passed on without this line.
  if (result == kExitOk) std::printf("manager: Tessaly\n");
  return result;
}

}  // namespace tessaly::cli
