// tessalyctl status: what the card reports about its link, by the rules of
// the link status page, as "key: value" lines.
#include <cstdio>
#include <string>

#include "cli/card_manager.h"
#include "cli/cli_session.h"
#include "cli/cli_text.h"
#include "cli/commands.h"
#include "cli/output_format.h"
#include "driver/card_queries.h"
#include "driver/channel_plan.h"
#include "platform/hex_text.h"
#include "resources/string_table.h"
#include "scanlist/signal.h"
#include "status/link_status_page.h"

namespace tessaly::cli {
namespace {

void PrintUsage() {
  std::printf(
      "Usage: tessalyctl status [--json]\n"
      "Prints the card's link as 'key: value' lines. The first line is\n"
      "  status: Connected | Disconnected | RF OFF | NIC or driver not ready\n"
      "and while connected: ssid, bssid, channel, signal (percent); 'manager' names the\n"
      "competing service (NetworkManager) while it manages the card.\n"
      "  --json  one JSON object with the same keys; channel and signal are numbers\n"
      "Exit status: 0 ok, 1 no card or no system root, 2 bad arguments.\n");
}

// Each key is added even when its query gives nothing, so the record keeps the same keys for as
// long as the card is connected.
void AddConnected(driver::CardQueries& queries, Record& record) {
  record.Add("status", std::string("Connected"));
  record.Add("ssid", queries.Ssid().value_or(std::string()));
  record.Add("bssid", platform::MacText(queries.Bssid().value_or(driver::MacAddress{})));
  const auto channelNumber = driver::ChannelOfFrequency(queries.ChannelFrequencyKhz().value_or(0));
  // The first value of a Cell is the text for the lines, the second the one for JSON: channel 6
  // gives "6" and the number 6, an unknown channel gives an empty text and null.
  record.Add("channel", channelNumber ? Cell(std::to_string(*channelNumber), *channelNumber) : Cell("", nullptr));
  const int signal = scanlist::SignalPercent(queries.RssiDbm().value_or(0));
  record.Add("signal", Cell(std::to_string(signal) + "%", signal));
}

// The record of a card that is not there or not answering.
int NotReady(Record& record) {
  // Both callers come here before they add anything to the record, so this is its single status
  // entry.
  record.Add("status", MessageText(resources::str::kCardNotReady));
  PrintRendered(record.Render());
  return kExitFailed;
}

}  // namespace

// Arguments are settled before the session opens, so a usage error never reaches the card. A
// session that cannot open leaves a message on standard error and no record; from the record on, a
// failure still prints a status line.
int RunStatusCommand(const Args& args) {
  if (WantsHelp(args)) {
    PrintUsage();
    return kExitOk;
  }
  Args rest = args;
  OutputOptions output;
  if (auto error = TakeOutputOptions(rest, OutputShape::kRecord, output)) return ReportUsageError("status", *error);
  if (!rest.empty()) return ReportUsageError("status", "takes no arguments other than --json");
  std::string error;
  auto session = CliSession::Open(error, CliSession::RootUse::kReadOnly);
  if (!session) {
    std::fprintf(stderr, "tessalyctl status: %s\n", error.c_str());
    return kExitFailed;
  }
  Record record(output.format);
  if (!session->BringUpCard("status", CliSession::SupplicantUse::kNotNeeded)) return NotReady(record);

  driver::CardQueries queries(session->channel());
  // This query has to come before the CardSilent() check below, which decides whether its answer
  // may be believed.
  const driver::LinkState state = queries.CurrentLinkState(session->card().radioOn);
  // What a card that stopped answering "reports" is only zeros.
  if (session->CardSilent()) {
    CliSession::ReportSilentCard("status");
    return NotReady(record);
  }
  // A state without a link has its own text and ends the record's link part there; no text means
  // connected, and the details are queried.
  if (const auto text = status::NoLinkStringId(state)) {
    record.Add("status", MessageText(*text));
  } else {
    AddConnected(queries, record);
  }
  // Only when it matters: another manager owns the card.
  if (CardManager manager(*session); manager.OthersManage()) record.Add("manager", manager.OthersName());
  PrintRendered(record.Render());
  // The card can also fall silent during the queries of AddConnected. The record is already
  // printed by then, so the exit status is what tells a script not to rely on it.
  if (session->CardSilent()) {
    CliSession::ReportSilentCard("status");
    return kExitFailed;
  }
  return kExitOk;
}

}  // namespace tessaly::cli
