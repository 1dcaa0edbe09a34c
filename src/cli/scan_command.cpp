// tessalyctl scan: a scan through the command queue, its result fetched
// 2100 ms later as the tray does, printed as decode-bss prints a list.
#include <cstdio>
#include <string>

#include "cli/cli_session.h"
#include "cli/cli_text.h"
#include "cli/commands.h"
#include "resources/string_table.h"
#include "survey/survey_rows.h"

namespace tessaly::cli {
namespace {

void PrintUsage(std::FILE* out) {
  std::fprintf(out,
               "Usage: tessalyctl scan\n"
               "Asks the card to scan, waits for the result (about 2 s) and prints one line per\n"
               "network, tab-separated: SSID, BSSID, signal, channel, encryption,\n"
               "authentication, network type, security class. Hidden networks have an empty SSID.\n"
               "Exit status: 0 ok, 1 no card or the card went away, 2 bad arguments.\n");
}

}  // namespace

int RunScanCommand(const Args& args) {
  if (WantsHelp(args)) {
    PrintUsage(stdout);
    return kExitOk;
  }
  if (!args.empty()) {
    std::fprintf(stderr, "tessalyctl scan: takes no arguments\n");
    PrintUsage(stderr);
    return kExitUsage;
  }
  std::string error;
  auto session = CliSession::Open(error);
  if (!session) {
    std::fprintf(stderr, "tessalyctl scan: %s\n", error.c_str());
    return kExitFailed;
  }
  if (!session->BringUpCard("scan")) return kExitFailed;

  session->queue().RequestScan();
  const bool idle = session->WaitForQueue();
  if (!idle || !session->channel().IsDevicePresent()) {
    std::fprintf(stderr, "tessalyctl scan: the card %s before the scan result came\n",
                 idle ? "went away" : "did not answer");
    return kExitFailed;
  }
  for (const std::string& line : survey::SurveyLines(session->card().bssListBuffer, resources::Language::English)) {
    std::printf("%s\n", line.c_str());
  }
  return kExitOk;
}

}  // namespace tessaly::cli
