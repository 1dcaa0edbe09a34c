#pragma once
// The options that carry keys and credentials, read the same way by every
// command that takes them (profile add, connect): --psk, --wep-key
// SLOT:hex:DIGITS or SLOT:ascii:TEXT with the key fields' own limits,
// --tx-key, LEAP and 802.1X credentials, secrets given as '-'.
#include <array>
#include <optional>
#include <string>

#include "profiles/connect_request.h"
#include "security/key_rules.h"

namespace tessaly::cli {

struct WepKeyOption {
  int form = security::kWepFormHex;
  std::string text;  // hex digits in lower case, or the ASCII text
};

using WepKeyOptions = std::array<std::optional<WepKeyOption>, security::kWepSlotCount>;

// Stores the key of `spec` in its slot of `keys`; a usage error text when it
// is malformed. The text may itself hold colons.
std::optional<std::string> ParseWepKeyOption(const std::string& spec, WepKeyOptions& keys);

// --tx-key SLOT: 1 to 4.
std::optional<int> ParseKeySlot(const std::string& text);

// The help lines of the key options, ending in a newline.
inline constexpr const char* kKeyOptionsHelp =
    "  --psk KEY                WPA pre-shared key: 8-63 characters or 64 hex digits\n"
    "  --wep-key SLOT:hex:DIGITS   WEP key of slot 1-4 as 10 or 26 hex digits\n"
    "  --wep-key SLOT:ascii:TEXT   WEP key of slot 1-4 as 5 or 13 characters\n"
    "  --tx-key SLOT            WEP key used for transmitting (default 1)\n"
    "  --leap-user U --leap-password P   LEAP credentials\n"
    "  --eap peap|tls|ttls|md5  802.1X method (WPA, WPA2, or 802.1X over open/shared)\n"
    "  --identity I --password P --tunnel-identity T --tunnel-password P\n"
    "                           802.1X credentials (PEAP uses MS-CHAP v2 inside)\n"
    "A password or key given as '-' is read from standard input (one line each, in the\n"
    "order --psk, --leap-password, --password, --tunnel-password), so it does not show\n"
    "in the process list.\n";

struct KeyOptions {
  std::string psk;
  WepKeyOptions wepKeys;
  int txKey = 1;
  std::string leapUser;
  std::string leapPassword;
  std::optional<std::string> eap;  // peap, tls, ttls or md5
  std::string identity;
  std::string password;
  std::string tunnelIdentity;
  std::string tunnelPassword;
};

struct KeyOptionResult {
  bool taken = false;                // OPTION is one of the key options
  std::optional<std::string> error;  // its value is not one it takes
};
KeyOptionResult TakeKeyOption(const std::string& option, const std::string& value, KeyOptions& keys);

// After the last option: the secrets given as '-' read from standard input,
// one line each in the order --psk, --leap-password, --password,
// --tunnel-password, then the length limits. A usage error text.
std::optional<std::string> CompleteKeyOptions(KeyOptions& keys);

// The --eap word as the 802.1X method (PEAP when none was given).
profiles::Dot1xMethod Dot1xMethodOf(const std::optional<std::string>& eap);

}  // namespace tessaly::cli
