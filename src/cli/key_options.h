#pragma once
// The options that carry keys and credentials, read the same way by every
// command that takes them (profile add, profile edit, connect): --psk,
// --wep-key SLOT:hex:DIGITS or SLOT:ascii:TEXT with the key fields' own
// limits, --tx-key, LEAP and 802.1X credentials. Each is kept only when
// given, so an edit changes only what was named.
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "profiles/connect_request.h"
#include "security/key_rules.h"

namespace tessaly::cli {

struct WepKeyOption {
  int form = security::kWepFormHex;
  std::string text;  // hex digits in lower case, or the ASCII text
};

using WepKeyOptions = std::array<std::optional<WepKeyOption>, security::kWepSlotCount>;

// The help lines of the key options, ending in a newline.
inline constexpr const char* kKeyOptionsHelp =
    "  --psk KEY                WPA pre-shared key: 8-63 characters or 64 hex digits\n"
    "  --wep-key SLOT:hex:DIGITS   WEP key of slot 1-4 as 10 or 26 hex digits\n"
    "  --wep-key SLOT:ascii:TEXT   WEP key of slot 1-4 as 5 or 13 characters\n"
    "  --tx-key SLOT            WEP key used for transmitting (default 1)\n"
    "  --leap-user U --leap-password P   LEAP credentials\n"
    "  --eap peap|tls|ttls|md5  802.1X method (WPA, WPA2, or 802.1X over open/shared)\n"
    "  --identity I --password P --tunnel-identity T --tunnel-password P\n"
    "                           802.1X credentials (PEAP uses MS-CHAP v2 inside)\n";

// How secrets given as '-' are read, for the usage texts.
inline constexpr const char* kSecretsFromInputHelp =
    "A password or key given as '-' is read from standard input (one line each, in the\n"
    "order --psk, --leap-password, --password, --tunnel-password), so it does not show\n"
    "in the process list; a line longer than 256 bytes is refused.\n";

struct KeyOptions {
  std::optional<std::string> psk;
  WepKeyOptions wepKeys;
  std::optional<int> txKey;  // 1 to 4
  std::optional<std::string> leapUser;
  std::optional<std::string> leapPassword;
  std::optional<std::string> eap;  // peap, tls, ttls or md5
  std::optional<std::string> identity;
  std::optional<std::string> password;
  std::optional<std::string> tunnelIdentity;
  std::optional<std::string> tunnelPassword;

  // The secrets given as "-" (to be read from standard input), in the order
  // --psk, --leap-password, --password, --tunnel-password.
  std::vector<std::string*> SecretsFromInput();
};

// Stores the key of `spec` (SLOT:hex:DIGITS or SLOT:ascii:TEXT; the text may
// itself hold colons) in its slot of `keys`; a usage error text when it is
// malformed.
std::optional<std::string> ParseWepKeyOption(const std::string& spec, WepKeyOptions& keys);

// --tx-key SLOT: 1 to 4.
std::optional<int> ParseKeySlot(const std::string& text);

struct KeyOptionResult {
  bool taken = false;                // OPTION is one of the key options
  std::optional<std::string> error;  // its value is not one it takes
};
KeyOptionResult TakeKeyOption(const std::string& option, const std::string& value, KeyOptions& keys);

// The length limits of the LEAP and 802.1X texts; a usage error text.
std::optional<std::string> CheckKeyOptionLengths(const KeyOptions& keys);

// The --eap word as the 802.1X method (PEAP when none was given).
profiles::Dot1xMethod Dot1xMethodOf(const std::optional<std::string>& eap);

}  // namespace tessaly::cli
