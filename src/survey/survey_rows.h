#pragma once
// Site survey rows as text lines for the command line: the seven texts and the
// security class of each entry, tab-separated, in the driver's order.
#include <string>
#include <string_view>
#include <vector>

#include "platform/byte_order.h"
#include "resources/string_table.h"
#include "survey/bss_list.h"

namespace tessaly::survey {

// One line (no newline): SSID, BSSID, Signal, Channel, Encryption,
// Authentication, Network Type, then the ClassifyAuthentication number.
// Control bytes in the texts (an SSID may hold a tab or a newline) are shown
// as \xHH so that one entry stays one line of seven fields.
std::string FormatSurveyLine(const BssRow& row);

// `text` with control bytes and the backslash written \xHH, for one-line
// output of texts that come from the air or the registry.
std::string PrintableText(std::string_view text);

// Every entry of a list buffer as its line.
std::vector<std::string> SurveyLines(Bytes buffer, resources::Language language);

}  // namespace tessaly::survey
