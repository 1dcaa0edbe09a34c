#include "survey/survey_rows.h"

#include <cstdio>

namespace tessaly::survey {
namespace {

void AppendField(std::string& line, const std::string& text) {
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) {
      char escaped[5];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
      line += escaped;
    } else {
      line.push_back(c);
    }
  }
  line.push_back('\t');
}

}  // namespace

std::string FormatSurveyLine(const BssRow& row) {
  std::string line;
  for (const std::string* text : {&row.ssid, &row.bssid, &row.signal, &row.channel, &row.encryption,
                                  &row.authentication, &row.network_type}) {
    AppendField(line, *text);
  }
  line += std::to_string(static_cast<int>(ClassifyAuthentication(row.authentication)));
  return line;
}

std::vector<std::string> SurveyLines(Bytes buffer, resources::Language language) {
  std::vector<std::string> lines;
  for (Bytes entry : WalkBssList(buffer)) lines.push_back(FormatSurveyLine(DescribeEntry(entry, language)));
  return lines;
}

}  // namespace tessaly::survey
