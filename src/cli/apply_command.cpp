// tessalyctl apply: sends the configuration in force (the adapter key) to the
// card together with the adapter-wide settings, as the utility does at start.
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
      "Usage: tessalyctl apply\n"
      "Sends the configuration in force to the card, with the adapter-wide settings\n"
      "(wireless mode, rates, advanced settings, CCX, country region), and waits until\n"
      "the card has taken it and, when the network authenticates, for its answer.\n"
      "Exit status: 0 ok, 1 failed or no card, 2 bad arguments.\n");
}

}  // namespace

int RunApplyCommand(const Args& args) {
  if (WantsHelp(args)) {
    PrintUsage();
    return kExitOk;
  }
  if (!args.empty()) return ReportUsageError("apply", "takes no arguments");
  std::string error;
  auto session = CliSession::Open(error);
  if (!session) {
    std::fprintf(stderr, "tessalyctl apply: %s\n", error.c_str());
    return kExitFailed;
  }
  if (!session->BringUpCard("apply")) return kExitFailed;
  if (!CardManager(*session).AllowsConfiguring("apply")) return kExitFailed;
  // Held until the card's answer is in, so another activation cannot slip in between.
  const auto lock = session->LockActivations();
  const profiles::ActivationResult sent = session->activation().ApplyAdapterConfiguration(true);
  if (sent == profiles::ActivationResult::kSecretsUnrevealable) {
    const std::string current = session->Store().ReadCurrentProfile();
    ReportUnrevealableSecrets("apply",
                              current.empty() ? std::string("the configuration in force")
                                              : "the configuration in force (profile '" + current + "')",
                              session->protection());
    return kExitFailed;
  }
  const int result = session->CompleteActivation("apply");
  if (result == kExitOk) std::printf("applied\n");
  return result;
}

}  // namespace tessaly::cli
