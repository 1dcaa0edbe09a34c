// decode-bss and passphrase: the scan decoding and the passphrase mapping
// from the command line.
#include <cstdio>
#include <fstream>
#include <iterator>

#include "cli/cli_text.h"
#include "cli/commands.h"
#include "resources/string_table.h"
#include "security/key_rules.h"
#include "survey/bss_list.h"
#include "survey/survey_rows.h"

namespace tessaly::cli {
namespace {

// The file as the driver's buffer: zero-extended or cut to its size.
bool ReadListBuffer(const std::string& path, survey::BssListBuffer& buffer) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return false;
  buffer.fill(0);
  file.read(reinterpret_cast<char*>(buffer.data()), static_cast<std::streamsize>(buffer.size()));
  return !file.bad();
}

}  // namespace

int RunDecodeBssCommand(const Args& args) {
  if (args.size() != 1) {
    std::fprintf(stderr, "usage: tessalyctl decode-bss FILE\n");
    return 2;
  }
  survey::BssListBuffer buffer;
  if (!ReadListBuffer(args[0], buffer)) {
    std::fprintf(stderr, "tessalyctl decode-bss: cannot read '%s'\n", args[0].c_str());
    return 1;
  }
  for (const std::string& line : survey::SurveyLines(buffer, resources::Language::English)) {
    std::printf("%s\n", line.c_str());
  }
  return 0;
}

int RunPassphraseCommand(const Args& args) {
  if (args.size() != 2) {
    std::fprintf(stderr,
                 "usage: tessalyctl passphrase SSID PASSPHRASE   (PASSPHRASE - reads it from standard input)\n");
    return 2;
  }
  std::string passphrase = args[1];
  if (passphrase == "-" && !ReadSecretLine(passphrase)) {
    std::fprintf(stderr, "tessalyctl passphrase: no passphrase on standard input\n");
    return 1;
  }
  const auto key = security::DerivePassphraseKey(passphrase, args[0]);
  if (!key) {
    std::fprintf(stderr,
                 "tessalyctl passphrase: refused: the passphrase may have at most %zu characters and "
                 "the SSID at most %zu bytes\n",
                 security::kMaxPassphraseLength, security::kMaxSsidBytes);
    return 1;
  }
  for (std::uint8_t byte : *key) std::printf("%02x", byte);
  std::printf("\n");
  return 0;
}

}  // namespace tessaly::cli
