// tessalyctl scan: a scan through the command queue, its result fetched
// 2100 ms later as the tray does and again while the scan is still under
// way (scan_wait.h), printed as decode-bss prints a list.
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
      "Asks the card to scan, waits for the result (about 2 s; while the card still gives\n"
      "the list from before the scan, up to 10 s) and prints it.\n"
      "%s"
      "  --fields F,...  only these fields, in this order (on a terminal a header row names them)\n"
      "  --json          a JSON array, one object per network with every field (or those of\n"
      "                  --fields); signal, channel and security-class are numbers\n"
      "Exit status: 0 ok, 1 no networks found, no card, no system root or the card went away,\n"
      "2 bad arguments.\n",
      kSurveyColumnsHelp);
}

}  // namespace

// Arguments and column names are checked before the session is opened, so a usage error costs no
// scan. Results go to stdout and every message to stderr, which keeps --json output readable by a
// program.
int RunScanCommand(const Args& args) {
  if (WantsHelp(args)) {
    PrintUsage();
    return kExitOk;
  }
  // TakeOutputOptions works on this copy and removes what it recognises; whatever remains is an
  // argument the command does not take.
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
  if (!session->BringUpCard("scan", CliSession::SupplicantUse::kNotNeeded)) return kExitFailed;

  ScanListState state = ScanListState::kEmpty;
  if (!session->ScanForNetworks("scan", state)) return kExitFailed;
  // The table is rendered before the state is looked at, so stdout gets its output, even with no
  // rows, in the failing cases below as well.
  AddSurveyRows(session->card().bssListBuffer, table);
  PrintRendered(table.Render(StdoutIsTerminal()));
  // The limit is held in milliseconds and shown in whole seconds: 10000 becomes 10.
  const long long limit = ScanWaitLimits::kLimit.count() / 1000;
  // Kept apart from kEmpty so that the user is told about the radio and not about a wait that ran
  // out.
  if (state == ScanListState::kRadioOff) {
    std::fprintf(stderr, "tessalyctl scan: no networks found: the radio is off\n");
    return kExitFailed;
  }
  if (state == ScanListState::kEmpty) {
    std::fprintf(stderr, "tessalyctl scan: no networks found within %lld s of the scan\n", limit);
    return kExitFailed;
  }
  // An unchanged list still counts as success: the networks are printed, the warning says they may
  // be old, and the exit code stays 0.
  if (state == ScanListState::kUnchanged) {
    std::fprintf(
        stderr,
        "tessalyctl scan: warning: no new scan result within %lld s; these are the networks of the card's last scan\n",
        limit);
  }
  return kExitOk;
}

}  // namespace tessaly::cli
