/*
 * Tells whether a competing service manages the card, and turns that answer into a refusal for
 * commands that would configure it.
 */
#include "cli/card_manager.h"

#include <cstdio>

namespace tessaly::cli {

// Members are built in the order the header declares them; competing_ takes standIn_ and switch_
// takes competing_, so that order must stay.
CardManager::CardManager(CliSession& session)
    : session_(session),
      standIn_(session.registry()),
      competing_(standIn_, session.devices(), session.card(), shell::ConnectSystemNetworkManager),
      switch_(competing_, session.registry(), session.card(), session.supplicantContexts(), session.activation()) {}

bool CardManager::OthersManage() {
  // The refresh must come first, as the next line reads the state from the session's card.
  switch_.RefreshZeroConfigState();
  return session_.card().zeroConfigState == driver::kZeroConfigManagesCard;
}

std::string CardManager::OthersName() {
  return competing_.ForRealInterface() ? "NetworkManager" : "the system's wireless configuration service";
}

bool CardManager::AllowsConfiguring(const char* command) {
  if (!OthersManage()) return true;
  std::fprintf(stderr,
               "tessalyctl %s: %s manages the card; nothing was sent. Take the card over first with "
               "'tessalyctl manager use-tessaly' (the tray's \"Use Tessaly as Configuration utility\").\n",
               command, OthersName().c_str());
  return false;
}

}  // namespace tessaly::cli
