// tessalyctl status: what the card reports about its link, by the rules of
// the link status page, as "key: value" lines.
#include <array>
#include <cstdio>
#include <string>

#include "cli/cli_session.h"
#include "cli/cli_text.h"
#include "cli/commands.h"
#include "driver/oid_catalog.h"
#include "platform/byte_order.h"
#include "survey/bss_list.h"

namespace tessaly::cli {
namespace {

constexpr int kStrDisconnected = 104;
constexpr int kStrRfOff = 105;
constexpr int kStrNotReady = 176;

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

// Disconnected means "RF OFF" when the software radio is off or the card's
// hardware radio switch reads off.
std::string DisconnectedText(CliSession& session) {
  if (!session.card().radioOn) return MessageText(kStrRfOff);
  std::array<std::uint8_t, driver::kAdvancedConfigRecordSize> record{};
  session.channel().Query(driver::OID_CARD_ADVANCED_CONFIG, record);
  return driver::DecodeAdvancedConfig(record).hardwareRadio == 0 ? MessageText(kStrRfOff)
                                                                 : MessageText(kStrDisconnected);
}

void PrintConnected(CliSession& session) {
  driver::OidChannel& channel = session.channel();
  PrintLine("status", "Connected");

  std::array<std::uint8_t, driver::kSsidRecordSize> ssid{};
  channel.Query(driver::OID_802_11_SSID, ssid);
  PrintLine("ssid", PrintableText(driver::SsidText(driver::DecodeSsid(ssid))));

  std::array<std::uint8_t, 6> bssid{};
  channel.Query(driver::OID_802_11_BSSID, bssid);
  PrintLine("bssid", MacText(bssid.data()));

  std::array<std::uint8_t, driver::kConfigurationRecordSize> configuration{};
  channel.Query(driver::OID_802_11_CONFIGURATION, configuration);
  const auto channelNumber = survey::ChannelOfFrequency(driver::DecodeConfiguration(configuration).dsConfigKhz);
  PrintLine("channel", channelNumber ? std::to_string(*channelNumber) : std::string());

  std::array<std::uint8_t, 4> rssi{};
  channel.Query(driver::OID_802_11_RSSI, rssi);
  PrintLine("signal", std::to_string(survey::SignalPercent(ReadI32Le(rssi, 0))) + "%");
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
    PrintLine("status", MessageText(kStrNotReady));
    return kExitFailed;
  }

  // Pre-set to "disconnected" so that only a real answer reads as connected.
  std::array<std::uint8_t, 4> connect{};
  WriteU32Le(connect, 0, driver::kMediaDisconnected);
  if (!session->channel().Query(driver::OID_GEN_MEDIA_CONNECT_STATUS, connect)) {
    PrintLine("status", MessageText(kStrNotReady));
  } else if (ReadU32Le(connect, 0) != driver::kMediaConnected) {
    PrintLine("status", DisconnectedText(*session));
  } else {
    PrintConnected(*session);
  }
  return kExitOk;
}

}  // namespace tessaly::cli
