#pragma once
// The texts of the site survey rows, made from what each scan entry says: the
// seven column texts, the text form of the security class, and the rows as
// text lines for the command line.
#include <string>
#include <string_view>
#include <vector>

#include "platform/byte_order.h"
#include "resources/string_table.h"
#include "scanlist/bss_list.h"

namespace tessaly::scanlist {

struct BssRow {
  std::string ssid;
  std::string bssid;
  std::string signal;
  std::string channel;
  std::string encryption;
  std::string authentication;
  std::string networkType;
  bool operator==(const BssRow&) const = default;
};

// The seven site survey texts of one entry; the "WEP", "None", "Unknown" and
// network type texts follow `language`, the WPA and cipher texts never do.
BssRow DescribeEntry(const BssEntry& entry, resources::Language language);

// Security class read back from an Authentication text (substring search),
// for a row whose entry is no longer at hand. Agrees with SecurityClassOf.
BssSecurityClass ClassifyAuthentication(std::string_view authentication);

// How a network of class `securityClass` is joined, in words: the class as
// the Authentication texts name it ("WPA2-PSK", ...); a network of no WPA
// class is "WEP" when it requires encryption, else "Open".
std::string SecurityText(BssSecurityClass securityClass, bool privacy);

// One line (no newline): SSID, BSSID, Signal, Channel, Encryption,
// Authentication, Network Type, then the security class number.
// Control bytes in the texts (an SSID may hold a tab or a newline) are shown
// as \xHH so that one entry stays one line of seven fields.
std::string FormatSurveyLine(const BssRow& row, BssSecurityClass securityClass);

// `text` with control bytes and the backslash written \xHH, for one-line
// output of texts that come from the air or the registry.
std::string PrintableText(std::string_view text);

// Every entry of a list buffer as its line, the SSID with every byte it
// declares (a NUL shows as \x00).
std::vector<std::string> SurveyLines(Bytes buffer, resources::Language language);

}  // namespace tessaly::scanlist
