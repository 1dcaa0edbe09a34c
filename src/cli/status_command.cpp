// tessalyctl status: what the card reports about its link, by the rules of
// the link status page, as "key: value" lines.
#include <cstdio>
#include <string>

#include "cli/cli_session.h"
#include "cli/cli_text.h"
#include "cli/commands.h"
#include "driver/card_queries.h"
#include "driver/channel_plan.h"
#include "resources/string_table.h"
#include "status/link_status_page.h"
#include "survey/signal.h"

namespace tessaly::cli {
namespace {

void PrintUsage(std::FILE* out) {
  std::fprintf(out,
               "Usage: tessalyctl status\n"
               "Prints the card's link as 'key: value' lines. The first line is\n"
               "  status: Connected | Disconnected | RF OFF | NIC or driver not ready\n"
               "and while connected: ssid, bssid, channel, signal (percent).\n"
               "Exit status: 0 ok, 1 no card, 2 bad arguments.\n");
}

void PrintLine(const char* key, const std::string& value) {
  std::printf("%s: %s\n", key, value.c_str());
}

void PrintConnected(driver::CardQueries& queries) {
  PrintLine("status", "Connected");
  PrintLine("ssid", PrintableText(queries.Ssid().value_or(std::string())));
  PrintLine("bssid", MacText(queries.Bssid().value_or(driver::MacAddress{}).data()));
  const auto channelNumber = driver::ChannelOfFrequency(queries.ChannelFrequencyKhz().value_or(0));
  PrintLine("channel", channelNumber ? std::to_string(*channelNumber) : std::string());
  PrintLine("signal", std::to_string(survey::SignalPercent(queries.RssiDbm().value_or(0))) + "%");
}

}  // namespace

int RunStatusCommand(const Args& args) {
  if (WantsHelp(args)) {
    PrintUsage(stdout);
    return kExitOk;
  }
  if (!args.empty()) {
    std::fprintf(stderr, "tessalyctl status: takes no arguments\n");
    PrintUsage(stderr);
    return kExitUsage;
  }
  std::string error;
  auto session = CliSession::Open(error);
  if (!session) {
    std::fprintf(stderr, "tessalyctl status: %s\n", error.c_str());
    return kExitFailed;
  }
  if (!session->BringUpCard("status")) {
    PrintLine("status", MessageText(resources::str::kCardNotReady));
    return kExitFailed;
  }

  driver::CardQueries queries(session->channel());
  const driver::LinkState state = queries.CurrentLinkState(session->card().radioOn);
  // What a card that stopped answering "reports" is only zeros.
  if (session->CardSilent()) {
    CliSession::ReportSilentCard("status");
    PrintLine("status", MessageText(resources::str::kCardNotReady));
    return kExitFailed;
  }
  if (const auto text = status::NoLinkStringId(state)) {
    PrintLine("status", MessageText(*text));
  } else {
    PrintConnected(queries);
    if (session->CardSilent()) {
      CliSession::ReportSilentCard("status");
      return kExitFailed;
    }
  }
  return kExitOk;
}

}  // namespace tessaly::cli
