#include "cli/cli_text.h"

#include <cstdio>

#include "resources/string_table.h"

namespace tessaly::cli {

std::string MessageText(int id) { return resources::LoadString(id, resources::Language::English); }

bool WantsHelp(const Args& args) {
  return !args.empty() && (args[0] == "--help" || args[0] == "-h");
}

std::string PrintableText(std::string_view text) {
  std::string out;
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) {
      char escaped[5];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
      out += escaped;
    } else {
      out.push_back(c);
    }
  }
  return out;
}

std::string MacText(const unsigned char* bytes) {
  char text[18];
  std::snprintf(text, sizeof text, "%02X-%02X-%02X-%02X-%02X-%02X", bytes[0], bytes[1], bytes[2], bytes[3],
                bytes[4], bytes[5]);
  return text;
}

}  // namespace tessaly::cli
