#include "cli/cli_text.h"

#include <cstdio>
#include <iostream>

#include "resources/string_table.h"

namespace tessaly::cli {

std::string MessageText(resources::StringId id) {
  return resources::LoadString(id, resources::Language::English);
}

bool WantsHelp(const Args& args) {
  return !args.empty() && (args[0] == "--help" || args[0] == "-h");
}

bool SubcommandWantsHelp(const Args& args) {
  return args.size() > 1 && WantsHelp(Args(args.begin() + 1, args.end()));
}

int ReportUsageError(std::string_view command, std::string_view problem) {
  std::fprintf(stderr, "tessalyctl %s: %s\n", std::string(command).c_str(), std::string(problem).c_str());
  PrintHelpHint(command);
  return kExitUsage;
}

void PrintHelpHint(std::string_view command) {
  std::fprintf(stderr, "Try 'tessalyctl %s --help' for its usage.\n", std::string(command).c_str());
}

bool ReadSecretLine(std::string& secret) {
  if (!std::getline(std::cin, secret)) return false;
  if (!secret.empty() && secret.back() == '\r') secret.pop_back();
  return true;
}

std::optional<std::string> ReadKeySecrets(editor::KeyOptions& keys) {
  for (std::string* secret : keys.SecretsFromInput()) {
    if (!ReadSecretLine(*secret)) return "a secret given as '-' needs a line on standard input";
  }
  return std::nullopt;
}

std::string MacText(const unsigned char* bytes) {
  char text[18];
  std::snprintf(text, sizeof text, "%02X-%02X-%02X-%02X-%02X-%02X", bytes[0], bytes[1], bytes[2], bytes[3], bytes[4],
                bytes[5]);
  return text;
}

}  // namespace tessaly::cli
