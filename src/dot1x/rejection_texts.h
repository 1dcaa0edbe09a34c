#pragma once
// The words for a network's refusal of the credentials, the same wherever
// the user hears of it: the Site Survey page's status line and message, and
// the tray's notification.
#include <optional>
#include <string>
#include <string_view>

#include "dot1x/supplicant_session.h"
#include "resources/string_table.h"

namespace tessaly::dot1x {

struct RejectionTexts {
  resources::StringId brief;     // for a status line: "Password rejected"
  resources::StringId sentence;  // "The network rejected the password."
};

// None for a verdict that is not a refusal of the credentials.
std::optional<RejectionTexts> RejectionTextsOf(AuthenticationVerdict verdict);

// "Could not connect to SSID.", then on a line of its own "The network
// rejected the password. Check what you entered and connect again."; empty
// for a verdict that is no refusal.
std::string RejectionMessage(AuthenticationVerdict verdict, std::string_view ssid, resources::Language language);

}  // namespace tessaly::dot1x
