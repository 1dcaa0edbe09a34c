#pragma once
// Small text helpers shared by tessalyctl's command families.
#include <string>
#include <string_view>

#include "cli/commands.h"

namespace tessaly::cli {

// The English text of string `id`: the command line speaks English.
std::string MessageText(int id);

// True when the first argument asks for help (-h or --help); later ones are
// values (an SSID may well be "-h").
bool WantsHelp(const Args& args);

// `text` with control bytes written \xHH, as the scan lines show them: an
// SSID may hold a newline or a terminal escape, which must not break a
// one-line field or reach the terminal.
std::string PrintableText(std::string_view text);

// "AA-BB-CC-DD-EE-FF".
std::string MacText(const unsigned char* bytes);

}  // namespace tessaly::cli
