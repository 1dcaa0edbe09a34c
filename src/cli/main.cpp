// tessalyctl: the command-line front end over the core.
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "cli/cli_text.h"
#include "cli/commands.h"

namespace {

// One row of the command table: main matches `name`, PrintHelp prints `synopsis`, and `run` gets
// the arguments after the command name and returns the exit status.
struct Command {
  const char* name;
  const char* synopsis;
  std::function<int(const tessaly::cli::Args&)> run;
};

// The table is built on the first call and serves both the help and the dispatch, so a new row is
// listed and runnable at once. Its order is the order of the help.
const std::vector<Command>& Commands() {
  static const std::vector<Command> kCommands = {
      {"status", "status [--json]", tessaly::cli::RunStatusCommand},
      {"scan", "scan [--json] [--fields F,...]", tessaly::cli::RunScanCommand},
      {"profile",
       "profile list [--json] [--fields F,...] | show NAME [--json] | add NAME [OPTIONS] | edit NAME [OPTIONS] | "
       "delete NAME | activate NAME",
       tessaly::cli::RunProfileCommand},
      {"apply", "apply", tessaly::cli::RunApplyCommand},
      {"connect", "connect SSID|BSSID [--ssid NAME] [--psk K | --wep-key ... | --leap-user U ... | --eap ...]",
       tessaly::cli::RunConnectCommand},
      {"certs", "certs list [my|root] [--json] [--fields F,...]", tessaly::cli::RunCertsCommand},
      {"advanced", "advanced show [--json] | set KEY=VALUE...", tessaly::cli::RunAdvancedCommand},
      {"radio", "radio on|off", tessaly::cli::RunRadioCommand},
      {"manager", "manager show | use-tessaly | use-system", tessaly::cli::RunManagerCommand},
      {"oid", "oid query 0xOID LENGTH | oid set 0xOID HEX [--tries N]", tessaly::cli::RunOidCommand},
      {"decode-bss", "decode-bss FILE [--json] [--fields F,...]", tessaly::cli::RunDecodeBssCommand},
      {"passphrase", "passphrase SSID PASSPHRASE", tessaly::cli::RunPassphraseCommand},
  };
  return kCommands;
}

void PrintHelp() {
  std::printf(
      "Usage: tessalyctl COMMAND [ARGS]\n"
      "       tessalyctl --version\n"
      "Configures the wireless card found under $TESSALY_ROOT.\n\nCommands:\n");
  // The synopsis is an argument and not the format string, so a percent sign in it would print as
  // it stands.
  for (const Command& command : Commands()) std::printf("  %s\n", command.synopsis);
  std::printf(
      "\n'tessalyctl COMMAND --help' describes a command.\n"
      "status, scan, decode-bss, profile list|show, certs list and advanced show print JSON\n"
      "with --json; the listings (scan, decode-bss, profile list, certs list) choose their\n"
      "columns with --fields A,B,... and name them in a header row on a terminal.\n"
      "WPA and 802.1X use the supplicant library libtessaly-supplicant.so next to this program\n"
      "(else in the installed lib/tessaly folder), or the file $TESSALY_SUPPLICANT names.\n");
}

// Says what went wrong and where the usage is, not the whole usage.
int UsageError(const std::string& problem) {
  // Written to standard error, so output piped from standard output does not get mixed with it.
  std::fprintf(stderr, "tessalyctl: %s\nTry 'tessalyctl --help' for the commands.\n", problem.c_str());
  return tessaly::cli::kExitUsage;
}

}  // namespace

int main(int argc, char** argv) {
  // Must come before the comparisons below, which read argv[1].
  if (argc < 2) return UsageError("missing COMMAND");
  // Recognised only as the first argument; in 'tessalyctl scan --help' the option is passed on to
  // the scan command.
  if (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0) {
    PrintHelp();
    return tessaly::cli::kExitOk;
  }
  if (std::strcmp(argv[1], "--version") == 0) {
    // The %s needs TESSALY_VERSION to expand to a C string.
    std::printf("tessalyctl %s\n", TESSALY_VERSION);
    return tessaly::cli::kExitOk;
  }
  // Drops the program and command names: 'tessalyctl oid query 0x1 4' has argc 5 and leaves three
  // arguments. With a command alone the range is empty.
  const tessaly::cli::Args rest(argv + 2, argv + argc);
  for (const Command& command : Commands()) {
    // The whole name must match, so abbreviations are not accepted, and the command's return value
    // becomes the exit status of the program.
    if (std::strcmp(argv[1], command.name) == 0) return command.run(rest);
  }
  return UsageError("unknown command '" + tessaly::cli::PrintableText(argv[1]) + "'");
}
