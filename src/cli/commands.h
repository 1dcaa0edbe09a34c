#pragma once
// tessalyctl's command families; each lives in its own file and takes the
// arguments after its own name. Results are process exit codes.
#include <string>
#include <vector>

namespace tessaly::cli {

using Args = std::vector<std::string>;

// Exit codes of every command: done, failed (no card, refused, not
// accepted), bad usage.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;
inline constexpr int kExitUsage = 2;

int RunOidCommand(const Args& args);          // oid query|set ...
int RunDecodeBssCommand(const Args& args);    // decode-bss FILE
int RunPassphraseCommand(const Args& args);   // passphrase SSID PASSPHRASE
int RunStatusCommand(const Args& args);       // status
int RunScanCommand(const Args& args);         // scan
int RunProfileCommand(const Args& args);      // profile list|show|add|delete|activate ...
int RunProfileAddCommand(const Args& args);   // profile add NAME [OPTIONS] (args start at NAME)
int RunProfileEditCommand(const Args& args);  // profile edit NAME [OPTIONS] (args start at NAME)
int RunApplyCommand(const Args& args);        // apply
int RunCertsCommand(const Args& args);        // certs list [my|root]
int RunAdvancedCommand(const Args& args);     // advanced show | set KEY=VALUE...
int RunRadioCommand(const Args& args);        // radio on|off
int RunConnectCommand(const Args& args);      // connect SSID|BSSID [OPTIONS]
int RunManagerCommand(const Args& args);      // manager [show|use-tessaly|use-system]

}  // namespace tessaly::cli
