#pragma once
// Small text helpers shared by tessalyctl's command families.
#include <optional>
#include <string>
#include <string_view>

#include "cli/commands.h"
#include "editor/key_options.h"
#include "resources/string_table.h"
#include "survey/survey_rows.h"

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
using survey::PrintableText;

// Reads one line of standard input (without its line end) into `secret`: a
// secret given as "-" on the command line, kept out of the process list.
bool ReadSecretLine(std::string& secret);

// Reads the key options' secrets given as "-", one line each in their
// order; a usage error text when standard input ends first.
std::optional<std::string> ReadKeySecrets(editor::KeyOptions& keys);

// "AA-BB-CC-DD-EE-FF".
std::string MacText(const unsigned char* bytes);

}  // namespace tessaly::cli
