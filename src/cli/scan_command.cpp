// tessalyctl scan: a scan through the command queue, its result fetched
// 2100 ms later as the tray does, printed as decode-bss prints a list.
#include <cstdio>
#include <string>

#include "cli/cli_session.h"
#include "cli/cli_text.h"
#include "cli/commands.h"
#include "cli/output_format.h"
#include "cli/survey_table.h"

namespace tessaly::cli {
namespace {

void PrintUsage() {
  std::printf(
      "Usage: tessalyctl scan [--json] [--fields F,...]\n"
      "Asks the card to scan, waits for the result (about 2 s) and prints it.\n"
      "%s"
      "  --fields F,...  only these fields, in this order (on a terminal a header row names them)\n"
      "  --json          a JSON array, one object per network with every field (or those of\n"
      "                  --fields); signal, channel and security-class are numbers\n"
      "Exit status: 0 ok, 1 no card, no system root or the card went away, 2 bad arguments.\n",
      kSurveyColumnsHelp);
}

}  // namespace

int RunScanCommand(const Args& args) {
  if (WantsHelp(args)) {
    PrintUsage();
    return kExitOk;
  }
  Args rest = args;
  OutputOptions output;
  if (auto error = TakeOutputOptions(rest, OutputShape::kListing, output)) return ReportUsageError("scan", *error);
  if (!rest.empty()) return ReportUsageError("scan", "takes no arguments other than --json and --fields");
  Table table(kSurveyColumns, output);
  if (table.problem()) return ReportUsageError("scan", *table.problem());

  std::string error;
  auto session = CliSession::Open(error, CliSession::RootUse::kReadOnly);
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
  AddSurveyRows(session->card().bssListBuffer, table);
  PrintRendered(table.Render(StdoutIsTerminal()));
  return kExitOk;
}

}  // namespace tessaly::cli
