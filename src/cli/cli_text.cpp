/*
 * Gives the commands their message texts, help checks, usage errors and the reading of secrets
 * from standard input. ReadKeySecrets calls ReadSecretLine once for each secret given as '-', so
 * the lines must come in the order of the options, and the first bad line ends the reading with a
 * text from SecretLineProblem.
 */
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

// The views need not end in a null character, so they are copied into strings before %s reads
// them.
int ReportUsageError(std::string_view command, std::string_view problem) {
  std::fprintf(stderr, "tessalyctl %s: %s\n", std::string(command).c_str(), std::string(problem).c_str());
  PrintHelpHint(command);
  return kExitUsage;
}

void PrintHelpHint(std::string_view command) {
  std::fprintf(stderr, "Try 'tessalyctl %s --help' for its usage.\n", std::string(command).c_str());
}

SecretLine ReadSecretLine(std::string& secret) {
  secret.clear();
  // One more byte than the limit tells a line that is too long; a CR there
  // may still end the line.
  bool ended = false;
  char c = 0;
  while (secret.size() <= kMaxSecretLineBytes && std::cin.get(c)) {
    if (c == '\n') {
      ended = true;
      break;
    }
    secret.push_back(c);
  }
  // The loop stopped at 257 bytes without a line end. Only a CR as the last byte, followed by LF
  // or the end of input, still makes a valid line: the CR is dropped and 256 bytes of secret
  // remain. With another last byte `next` stays 0, which leads to kTooLong.
  if (!ended && secret.size() > kMaxSecretLineBytes) {
    const int next = secret.back() == '\r' ? std::cin.peek() : 0;
    if (next != '\n' && next != std::char_traits<char>::eof()) {
      secret.clear();
      return SecretLine::kTooLong;
    }
    if (next == '\n') std::cin.get(c);
    ended = true;
  }
  if (!ended && secret.empty()) return SecretLine::kMissing;  // end of input, nothing on the line
  if (!secret.empty() && secret.back() == '\r') secret.pop_back();
  if (secret.size() > kMaxSecretLineBytes) {
    secret.clear();
    return SecretLine::kTooLong;
  }
  return SecretLine::kRead;
}

std::string SecretLineProblem(SecretLine line) {
  if (line == SecretLine::kTooLong) {
    return "a secret given as '-' is at most " + std::to_string(kMaxSecretLineBytes) +
           " bytes, and standard input holds a longer line";
  }
  return "a secret given as '-' needs a line on standard input";
}

std::optional<std::string> ReadKeySecrets(KeyOptions& keys) {
  for (std::string* secret : keys.SecretsFromInput()) {
    if (const SecretLine line = ReadSecretLine(*secret); line != SecretLine::kRead) return SecretLineProblem(line);
  }
  return std::nullopt;
}

}  // namespace tessaly::cli
