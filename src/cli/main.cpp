// tessalyctl: the command-line front end over the core.
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "cli/commands.h"

namespace {

struct Command {
  const char* name;
  const char* synopsis;
  std::function<int(const tessaly::cli::Args&)> run;
};

const std::vector<Command>& Commands() {
  static const std::vector<Command> kCommands = {
      {"status", "status", tessaly::cli::RunStatusCommand},
      {"scan", "scan", tessaly::cli::RunScanCommand},
      {"profile", "profile list | show NAME | add NAME [OPTIONS] | edit NAME [OPTIONS] | delete NAME | activate NAME",
       tessaly::cli::RunProfileCommand},
      {"apply", "apply", tessaly::cli::RunApplyCommand},
      {"connect", "connect SSID|BSSID [--ssid NAME] [--psk K | --wep-key ... | --leap-user U ... | --eap ...]",
       tessaly::cli::RunConnectCommand},
      {"certs", "certs list [my|root]", tessaly::cli::RunCertsCommand},
      {"advanced", "advanced show | set KEY=VALUE...", tessaly::cli::RunAdvancedCommand},
      {"radio", "radio on|off", tessaly::cli::RunRadioCommand},
      {"oid", "oid query 0xOID LENGTH | oid set 0xOID HEX [--tries N]", tessaly::cli::RunOidCommand},
      {"decode-bss", "decode-bss FILE", tessaly::cli::RunDecodeBssCommand},
      {"passphrase", "passphrase SSID PASSPHRASE", tessaly::cli::RunPassphraseCommand},
  };
  return kCommands;
}

void PrintHelp(std::FILE* out) {
  std::fprintf(out,
               "Usage: tessalyctl COMMAND [ARGS]\n"
               "Configures the wireless card found under $TESSALY_ROOT.\n\nCommands:\n");
  for (const Command& command : Commands()) std::fprintf(out, "  %s\n", command.synopsis);
  std::fprintf(out,
               "\n'tessalyctl COMMAND --help' describes a command.\n"
               "WPA and 802.1X use the supplicant library libtessaly-supplicant.so next to this program\n"
               "(else in the installed lib/tessaly folder), or the file $TESSALY_SUPPLICANT names.\n");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0) {
    PrintHelp(argc < 2 ? stderr : stdout);
    return argc < 2 ? 2 : 0;
  }
  const tessaly::cli::Args rest(argv + 2, argv + argc);
  for (const Command& command : Commands()) {
    if (std::strcmp(argv[1], command.name) == 0) return command.run(rest);
  }
  std::fprintf(stderr, "tessalyctl: unknown command '%s' (try --help)\n", argv[1]);
  return 2;
}
