#pragma once
// The card's side of the supplicant handshake (the line itself is in
// cardline/port_credentials_codec.h): the card checks the credentials the
// supplicant hands it against the network whose port waits and opens the
// port when they match.
#include <string>
#include <vector>

#include "card/control.h"
#include "card/scenario.h"
#include "cardline/port_credentials_codec.h"

namespace tessaly::sim {

class SimCard;

// What the network makes of the credentials (no credentials: what it asks for).
cardline::PortJudgement JudgePort(const ScenarioNetwork& network,
                                  const std::optional<cardline::PortCredentials>& credentials);

// The "auth" control command: `words` starts with "auth". Judges the
// credentials against the network whose port waits and opens the port when
// the network accepts them.
cardline::ControlReply ExecutePortCommand(const std::vector<std::string>& words, SimCard& card);

}  // namespace tessaly::sim
