/*
 * Turns a driver's BSS list buffer into printable lines: each entry is described in the chosen
 * language, its texts are escaped and joined by tabs, and a class number ends the line. Escaping
 * is done per field before the separator goes in, so a tab in the finished line always ends a
 * field.
 */
#include "survey/survey_rows.h"

#include <cstdio>

namespace tessaly::survey {
namespace {

void AppendField(std::string& line, const std::string& text) {
  line += PrintableText(text);
  line.push_back('\t');
}

}  // namespace

std::string PrintableText(std::string_view text) {
  std::string out;
  for (char c : text) {
    // Unsigned, because a plain char of 0x80 or more can be negative and would pass the < 0x20
    // test.
    const auto byte = static_cast<unsigned char>(c);
    // The backslash too, so that an escape in the output is never ambiguous.
    if (byte < 0x20 || byte == 0x7F || c == '\\') {
      // Four characters and the terminator: a tab becomes \x09.
      char escaped[5];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
      out += escaped;
    } else {
      out.push_back(c);
    }
  }
  return out;
}

std::string FormatSurveyLine(const BssRow& row) {
  std::string line;
  for (const std::string* text :
       {&row.ssid, &row.bssid, &row.signal, &row.channel, &row.encryption, &row.authentication, &row.network_type}) {
    AppendField(line, *text);
  }
  // Classified from the raw text, not from the escaped copy in the line.
  line += std::to_string(static_cast<int>(ClassifyAuthentication(row.authentication)));
  return line;
}

std::vector<std::string> SurveyLines(Bytes buffer, resources::Language language) {
  std::vector<std::string> lines;
  for (Bytes entry : WalkBssList(buffer)) lines.push_back(FormatSurveyLine(DescribeEntry(entry, language)));
  return lines;
}

}  // namespace tessaly::survey
