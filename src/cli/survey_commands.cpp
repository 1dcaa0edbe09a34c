// decode-bss and passphrase: the scan decoding and the passphrase mapping
// from the command line.
#include <cstdio>
#include <fstream>
#include <iterator>

#include "cli/cli_text.h"
#include "cli/commands.h"
#include "cli/output_format.h"
#include "cli/survey_table.h"
#include "platform/hex_text.h"
#include "resources/string_table.h"
#include "scanlist/bss_list.h"
#include "security/key_rules.h"

namespace tessaly::cli {
namespace {

// The file as the driver's buffer: zero-extended or cut to its size.
bool ReadListBuffer(const std::string& path, scanlist::BssListBuffer& buffer) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return false;
  // Clearing first is what extends a short file: the read overwrites the front and the rest stays
  // zero.
  buffer.fill(0);
  file.read(reinterpret_cast<char*>(buffer.data()), static_cast<std::streamsize>(buffer.size()));
  // A file shorter than the buffer sets eofbit and failbit, which is a normal case here, so bad()
  // alone counts as a failure.
  return !file.bad();
}

void PrintDecodeBssUsage() {
  std::printf(
      "Usage: tessalyctl decode-bss FILE [--json] [--fields F,...]\n"
      "Decodes a saved scan result (the driver's NDIS_802_11_BSSID_LIST_EX buffer) and\n"
      "prints it as 'tessalyctl scan' does, with the same --json and --fields.\n"
      "%s"
      "Exit status: 0 ok, 1 the file cannot be read, 2 bad arguments.\n",
      kSurveyColumnsHelp);
}

void PrintPassphraseUsage() {
  std::printf(
      "Usage: tessalyctl passphrase SSID PASSPHRASE   (PASSPHRASE - reads it from standard input)\n"
      "Prints the 256-bit WPA key that PASSPHRASE (8-63 characters) gives on SSID, in hex.\n"
      "Exit status: 0 ok, 1 the passphrase or SSID is refused, 2 bad arguments.\n");
}

}  // namespace

// The options and the column choice are checked before the file is opened, so a bad --fields gives
// the usage error even when FILE does not exist either.
int RunDecodeBssCommand(const Args& args) {
  if (WantsHelp(args)) {
    PrintDecodeBssUsage();
    return kExitOk;
  }
  // TakeOutputOptions works on a copy, as `args` is const; what it leaves there must be exactly
  // the file name.
  Args rest = args;
  OutputOptions output;
  if (auto error = TakeOutputOptions(rest, OutputShape::kListing, output)) {
    return ReportUsageError("decode-bss", *error);
  }
  if (rest.size() != 1) return ReportUsageError("decode-bss", "takes one FILE");
  Table table(kSurveyColumns, output);
  if (table.problem()) return ReportUsageError("decode-bss", *table.problem());
  scanlist::BssListBuffer buffer;
  if (!ReadListBuffer(rest[0], buffer)) {
    // The name is passed through PrintableText because a path may hold bytes that would upset a
    // terminal.
    std::fprintf(stderr, "tessalyctl decode-bss: cannot read '%s'\n", PrintableText(rest[0]).c_str());
    return kExitFailed;
  }
  // The buffer goes through the same row code as a live scan, which keeps both outputs alike.
  AddSurveyRows(buffer, table);
  PrintRendered(table.Render(StdoutIsTerminal()));
  return kExitOk;
}

int RunPassphraseCommand(const Args& args) {
  if (WantsHelp(args)) {
    PrintPassphraseUsage();
    return kExitOk;
  }
  if (args.size() != 2) return ReportUsageError("passphrase", "takes an SSID and a PASSPHRASE");
  // A copy, because a "-" is replaced by the line read from standard input.
  std::string passphrase = args[1];
  // A passphrase that really is "-" cannot be given, which costs nothing: one character is below
  // the 8 that the usage text asks for.
  if (passphrase == "-") {
    const SecretLine line = ReadSecretLine(passphrase);
    if (line == SecretLine::kMissing) {
      std::fprintf(stderr, "tessalyctl passphrase: no passphrase on standard input\n");
      return kExitFailed;
    }
    if (line == SecretLine::kTooLong) {
      std::fprintf(stderr, "tessalyctl passphrase: %s\n", SecretLineProblem(line).c_str());
      return kExitFailed;
    }
  }
  // What a profile refuses as its pre-shared key is refused here too.
  if (const auto refused = security::ValidatePreSharedKey(passphrase)) {
    std::fprintf(stderr, "tessalyctl passphrase: %s\n", MessageText(*refused).c_str());
    return kExitFailed;
  }
  // The SSID goes into the derivation, so the same passphrase gives another key on another
  // network. The check above did not look at the SSID; one that is too long ends up here with no
  // key, and the message therefore names both limits.
  const auto key = security::DerivePassphraseKey(passphrase, args[0]);
  if (!key) {
    std::fprintf(stderr,
                 "tessalyctl passphrase: refused: the passphrase may have at most %zu characters and "
                 "the SSID at most %zu bytes\n",
                 security::kMaxPassphraseLength, security::kMaxSsidBytes);
    return kExitFailed;
  }
  // 256 bits are 32 bytes, printed as 64 hex digits.
  std::printf("%s\n", platform::LowerHex(*key).c_str());
  return kExitOk;
}

}  // namespace tessaly::cli
