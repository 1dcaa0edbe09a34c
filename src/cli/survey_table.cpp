/*
 * Turns a raw BSS list buffer into table rows. Each entry is decoded once, and from that come both
 * the English texts for the lines and the numbers for JSON, so the two forms of a cell agree.
 */
#include "cli/survey_table.h"

#include <string>

#include "driver/channel_plan.h"
#include "resources/string_table.h"
#include "scanlist/bss_list.h"
#include "scanlist/signal.h"
#include "scanlist/survey_rows.h"

namespace tessaly::cli {

// The header's extern declaration gives this constant external linkage; without it a const at
// namespace scope would be local to this file.
const char* const kSurveyColumnsHelp =
    "One line per network, tab-separated: ssid, bssid, signal (percent), channel,\n"
    "encryption, authentication, network-type and security-class (0 Open or WEP, 1 WPA,\n"
    "2 WPA-PSK, 3 WPA-NONE, 4 WPA2, 5 WPA2-PSK); the field security gives the class in\n"
    "words (Open, WEP, WPA, ...). Hidden networks have an empty SSID; control bytes and\n"
    "the backslash in an SSID show as \\xHH.\n";

void AddSurveyRows(Bytes buffer, Table& table) {
  for (Bytes bytes : scanlist::WalkBssList(buffer)) {
    const scanlist::BssEntry entry = scanlist::DecodeEntry(bytes);
    const scanlist::BssRow row = scanlist::DescribeEntry(entry, resources::Language::English);
    const scanlist::BssSecurityClass securityClass = scanlist::SecurityClassOf(entry.security);
    const auto classNumber = static_cast<int>(securityClass);
    const auto channelNumber = driver::ChannelOfFrequency(entry.frequencyKhz);
    const Json channel = channelNumber ? Json(*channelNumber) : Json(nullptr);
    // The cells must stand in the order of kSurveyColumns. The SSID is taken from the raw bytes,
    // not from the decoded entry, to get every byte it declares.
    table.AddRow({scanlist::DeclaredSsid(bytes), row.bssid, Cell(row.signal, scanlist::SignalPercent(entry.rssi)),
                  Cell(row.channel, channel), row.encryption, row.authentication, row.networkType,
                  Cell(std::to_string(classNumber), classNumber),
                  scanlist::SecurityText(securityClass, entry.privacy)});
  }
}

}  // namespace tessaly::cli
