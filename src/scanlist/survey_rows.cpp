/*
 * Turns scan entries into display texts and tab-separated lines. DescribeEntry builds a row of
 * texts from one decoded entry, ClassifyAuthentication leads from an authentication text back to a
 * security class, and SecurityText names a class. SurveyLines runs the whole path from the
 * driver's buffer: walk, decode, describe, then format one line per entry.
 */
#include "scanlist/survey_rows.h"

#include <cstdio>

#include "driver/channel_plan.h"
#include "platform/hex_text.h"
#include "scanlist/signal.h"

namespace tessaly::scanlist {
namespace {

using resources::Language;
using resources::LoadString;
using resources::StringId;
namespace str = resources::str;

// Tabs inside the text are escaped by PrintableText, so the one added here can serve as the field
// separator.
void AppendField(std::string& line, const std::string& text) {
  line += PrintableText(text);
  line.push_back('\t');
}

// Appends `part` when `present`, separated by ';' from what is already there.
void AppendIf(std::string& text, bool present, std::string_view part) {
  if (!present) return;
  if (!text.empty()) text += ';';
  text += part;
}

StringId NetworkTypeString(std::uint32_t infrastructureMode) {
  switch (infrastructureMode) {
    case 0:
      return str::kAdHoc;
    case 1:
      return str::kInfrastructure;
    case 2:
      return str::kAuto;
    default:
      return str::kUnknown;  // a mode the driver should never report
  }
}

// The ciphers the elements name, else WEP or None from the privacy bit.
std::string EncryptionText(const BssEntry& entry, Language language) {
  // WRAP and CCMP are both AES modes and share one name, so TKIP together with CCMP reads
  // "TKIP;AES".
  std::string ciphers;
  AppendIf(ciphers, entry.security.tkip, "TKIP");
  AppendIf(ciphers, entry.security.wrap || entry.security.ccmp, "AES");
  if (!ciphers.empty()) return ciphers;
  return LoadString(entry.privacy ? str::kWep : str::kNone, language);
}

// The key-management methods the elements name, else "Unknown". These are
// fixed literals in every language: ClassifyAuthentication reads them back.
std::string AuthenticationText(const BssSecurity& security, Language language) {
  std::string methods;
  AppendIf(methods, security.wpa, "WPA");
  AppendIf(methods, security.wpaPsk, "WPA-PSK");
  AppendIf(methods, security.wpaNone, "WPA-NONE");
  AppendIf(methods, security.wpa2, "WPA2");
  AppendIf(methods, security.wpa2Psk, "WPA2-PSK");
  AppendIf(methods, security.wpa2None, "WPA2-NONE");
  return methods.empty() ? LoadString(str::kUnknown, language) : methods;
}

}  // namespace

BssRow DescribeEntry(const BssEntry& entry, Language language) {
  BssRow row;
  row.ssid = entry.ssid;
  row.bssid = platform::MacText(entry.bssid);
  // At -60 dBm this is (20 * 26) / 10 + 24, shown as "76%".
  row.signal = std::to_string(SignalPercent(entry.rssi)) + "%";
  // A frequency without a channel leaves the text empty; the line still gets that field's tab, so
  // the columns keep their places.
  if (const auto channel = driver::ChannelOfFrequency(entry.frequencyKhz)) row.channel = std::to_string(*channel);
  row.encryption = EncryptionText(entry, language);
  row.authentication = AuthenticationText(entry.security, language);
  row.networkType = LoadString(NetworkTypeString(entry.infrastructureMode), language);
  return row;
}

BssSecurityClass ClassifyAuthentication(std::string_view authentication) {
  static constexpr struct {
    std::string_view text;
    BssSecurityClass securityClass;
  } kOrder[] = {
      {"WPA2-PSK", BssSecurityClass::Wpa2Psk}, {"WPA2", BssSecurityClass::Wpa2}, {"WPA-PSK", BssSecurityClass::WpaPsk},
      {"WPA-NONE", BssSecurityClass::WpaNone}, {"WPA", BssSecurityClass::Wpa},
  };
  // The search is by substring, so the order matters: "WPA" occurs in every other name and would
  // hide them if tried first. "WPA;WPA2-PSK" gives Wpa2Psk, and "WPA2-NONE" falls to Wpa2, the
  // same results as SecurityClassOf gives from the flags.
  for (const auto& entry : kOrder) {
    if (authentication.find(entry.text) != std::string_view::npos) return entry.securityClass;
  }
  return BssSecurityClass::None;
}

std::string SecurityText(BssSecurityClass securityClass, bool privacy) {
  switch (securityClass) {
    case BssSecurityClass::Wpa:
      return "WPA";
    case BssSecurityClass::WpaPsk:
      return "WPA-PSK";
    case BssSecurityClass::WpaNone:
      return "WPA-NONE";
    case BssSecurityClass::Wpa2:
      return "WPA2";
    case BssSecurityClass::Wpa2Psk:
      return "WPA2-PSK";
    case BssSecurityClass::None:
      break;
  }
  // Without key management, the privacy bit alone separates WEP from an open network.
  return privacy ? "WEP" : "Open";
}

std::string PrintableText(std::string_view text) {
  std::string out;
  for (char c : text) {
    // Where char is signed, UTF-8 bytes from 0x80 up would be negative and count as control
    // characters. As unsigned values they pass through unchanged.
    const auto byte = static_cast<unsigned char>(c);
    // The backslash too, so that an escape in the output is never ambiguous.
    if (byte < 0x20 || byte == 0x7F || c == '\\') {
      out += platform::HexEscape(byte);
    } else {
      out.push_back(c);
    }
  }
  return out;
}

std::string FormatSurveyLine(const BssRow& row, BssSecurityClass securityClass) {
  std::string line;
  for (const std::string* text :
       {&row.ssid, &row.bssid, &row.signal, &row.channel, &row.encryption, &row.authentication, &row.networkType}) {
    AppendField(line, *text);
  }
  // Eighth and last field, the enum's numeric value, with no tab after it. Renumbering
  // BssSecurityClass would change the output.
  line += std::to_string(static_cast<int>(securityClass));
  return line;
}

std::vector<std::string> SurveyLines(Bytes buffer, Language language) {
  std::vector<std::string> lines;
  for (Bytes bytes : WalkBssList(buffer)) {
    const BssEntry entry = DecodeEntry(bytes);
    BssRow row = DescribeEntry(entry, language);
    // Replaces the SSID that was cut at its first NUL with all declared bytes; FormatSurveyLine
    // then escapes the NULs.
    row.ssid = DeclaredSsid(bytes);
    // The class is taken from the flags rather than the row's text, so it does not depend on the
    // language.
    lines.push_back(FormatSurveyLine(row, SecurityClassOf(entry.security)));
  }
  return lines;
}

}  // namespace tessaly::scanlist
