#pragma once
// A scan result as scan and decode-bss list it: one row a network.
#include "cli/output_format.h"
#include "platform/byte_order.h"

namespace tessaly::cli {

// The line shows today's eight columns; "security", the class in words, is
// chosen with --fields and always in JSON.
inline constexpr Column kSurveyColumns[] = {
    {"ssid"},           {"bssid"},        {"signal"},         {"channel"},         {"encryption"},
    {"authentication"}, {"network-type"}, {"security-class"}, {"security", false},
};

// The columns for the commands' usage texts.
extern const char* const kSurveyColumnsHelp;

// A row of `table` (made with kSurveyColumns) for every entry of a list
// buffer, the SSID with every byte it declares.
void AddSurveyRows(Bytes buffer, Table& table);

}  // namespace tessaly::cli
