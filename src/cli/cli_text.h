#pragma once
// Small text helpers shared by tessalyctl's command families.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "cli/commands.h"
#include "cli/key_options.h"
#include "profiles/profile_fields.h"
#include "resources/string_table.h"
#include "scanlist/survey_rows.h"

namespace tessaly::cli {

// The English text of string `id`: the command line speaks English.
std::string MessageText(resources::StringId id);

// True when the first argument asks for help (-h or --help); later ones are
// values (an SSID may well be "-h").
bool WantsHelp(const Args& args);
// The same for the argument after a sub-command ("profile list --help").
bool SubcommandWantsHelp(const Args& args);

// Tells a usage error of `command` ("profile list") on stderr: the problem,
// then one line pointing at the command's --help rather than the whole usage.
// The exit code for it.
int ReportUsageError(std::string_view command, std::string_view problem);
// That line alone, after a problem told already.
void PrintHelpHint(std::string_view command);

// Texts from the air or the registry are printed as the scan lines print
// them: an SSID may hold a newline or a terminal escape, which must not break
// a one-line field or reach the terminal.
using scanlist::PrintableText;

// The longest line a secret given as "-" may be: the longest value any
// key or password field takes (the LEAP password's 256 bytes).
inline constexpr std::size_t kMaxSecretLineBytes = profiles::kMaxLongTextBytes;

enum class SecretLine {
  kRead,
  kMissing,  // standard input ended before the line
  kTooLong,  // longer than kMaxSecretLineBytes; reading stopped there
};

// Reads one line of standard input (without its line end, LF or CR LF) into
// `secret`: a secret given as "-" on the command line, kept out of the
// process list. Reads at most kMaxSecretLineBytes + 1 bytes (and the line
// end) however long the line is.
SecretLine ReadSecretLine(std::string& secret);

// Why a secret line was not taken, for the commands' messages.
std::string SecretLineProblem(SecretLine line);

// Reads the key options' secrets given as "-", one line each in their
// order; a usage error text when standard input ends first.
std::optional<std::string> ReadKeySecrets(KeyOptions& keys);

}  // namespace tessaly::cli
