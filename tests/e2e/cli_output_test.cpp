// tessalyctl for people and for scripts, as whole processes: --help and
// --version, usage errors that point at --help, --json read back, --fields,
// the header row on a terminal only, and read-only commands that leave a
// mistyped system root alone.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <spawn.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "dot1x/certificates.h"
#include "scanlist/bss_list_builder.h"
#include "support/process.h"
#include "support/sim_card_fixture.h"
#include "support/sim_programs.h"
#include "support/test_certs.h"
#include "support/test_root.h"

// POSIX leaves this declaration to the program. RunOnTerminal hands it to posix_spawn, so the
// child sees the variables that the tests set with setenv.
extern char** environ;

namespace tessaly {
namespace {

using Json = nlohmann::json;
using testing::RunResult;
using testing::RunTessalyctl;
using testing::SplitLines;

// The keys of a JSON object, sorted.
std::set<std::string> Keys(const Json& object) {
  // A set, so comparing it with the expected keys catches a missing key and an extra one alike,
  // whatever their order.
  std::set<std::string> keys;
  for (const auto& [key, value] : object.items()) keys.insert(key);
  return keys;
}

// Uses EXPECT because ASSERT cannot be used in a function that returns a value. Parsing with
// exceptions off yields a discarded value for bad text, so the caller's own checks fail instead of
// the test being thrown out of.
Json ParsedJson(const RunResult& r) {
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_TRUE(Json::accept(r.out)) << r.out;
  return Json::parse(r.out, nullptr, false);
}

// Splits a tab-separated line.
std::vector<std::string> Fields(const std::string& line) {
  std::vector<std::string> fields;
  std::size_t start = 0;
  // Empty fields are kept: n tabs give n + 1 fields, so "a\t\tb" gives three and an empty line
  // gives one empty field. Column counts can therefore be checked exactly.
  for (std::size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1) {
    fields.push_back(line.substr(start, tab - start));
  }
  fields.push_back(line.substr(start));
  return fields;
}

// Runs tessalyctl with a terminal as its standard output, as a person would;
// what it wrote there.
std::string RunOnTerminal(const std::vector<std::string>& args) {
  int master = -1, slave = -1;
  // The words returned here equal no expected output, so the caller's comparison fails and shows
  // the reason.
  if (::openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) return "openpty failed";
  termios modes{};
  ::tcgetattr(slave, &modes);
  // By default a terminal turns each line feed into CR LF, and the output could not be compared
  // with what a pipe receives.
  modes.c_oflag &= ~static_cast<tcflag_t>(OPOST);  // "\n" stays "\n"
  ::tcsetattr(slave, TCSANOW, &modes);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The actions run in the child in this order: the slave becomes standard output first and its
  // old descriptor is closed after. Standard input and error stay those of the test.
  posix_spawn_file_actions_adddup2(&actions, slave, STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, master);
  posix_spawn_file_actions_addclose(&actions, slave);
  std::vector<std::string> argv = {TESSALYCTL_BIN};
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<char*> pointers;
  // The pointers lead into the strings of argv, so argv has to be complete by now: adding to it
  // later could move them. The null after the last one ends the list for posix_spawn.
  for (std::string& arg : argv) pointers.push_back(arg.data());
  pointers.push_back(nullptr);
  pid_t pid = -1;
  const int spawned = ::posix_spawn(&pid, TESSALYCTL_BIN, &actions, nullptr, pointers.data(), environ);
  // The parent's copy of the slave is closed next, before reading. While it stayed open the
  // terminal would still have a user, and the read below would not report the end when the child
  // exits.
  posix_spawn_file_actions_destroy(&actions);
  ::close(slave);
  std::string out;
  if (spawned == 0) {
    char buffer[4096];
    // The 30 seconds limit each wait for more output, not the whole run. A hang-up also ends the
    // wait, and the read that follows then fails and leaves the loop.
    pollfd ready{master, POLLIN, 0};
    // Ends with EIO once the program has ended and closed the terminal.
    while (::poll(&ready, 1, 30000) > 0) {
      const ssize_t n = ::read(master, buffer, sizeof buffer);
      if (n <= 0) break;
      out.append(buffer, static_cast<std::size_t>(n));
    }
    // Waiting collects the ended child, so no zombie is left. Its exit code is not used; callers
    // judge by the output.
    int status = 0;
    ::waitpid(pid, &status, 0);
  }
  ::close(master);
  return out;
}

// --- help, version and usage errors (no card needed) -------------------------

// Every command and sub-command, with the words of its --help.
const std::vector<std::vector<std::string>> kHelpCommands = {
    {},
    {"status"},
    {"scan"},
    {"profile"},
    {"profile", "list"},
    {"profile", "show"},
    {"profile", "add"},
    {"profile", "edit"},
    {"profile", "delete"},
    {"profile", "activate"},
    {"apply"},
    {"connect"},
    {"certs"},
    {"certs", "list"},
    {"advanced"},
    {"advanced", "show"},
    {"advanced", "set"},
    {"radio"},
    {"manager"},
    {"oid"},
    {"oid", "query"},
    {"oid", "set"},
    {"decode-bss"},
    {"passphrase"},
};

// Puts single spaces between the words, so {"profile", "list"} gives "profile list" and an empty
// list gives an empty text.
std::string Joined(const std::vector<std::string>& words) {
  std::string text;
  for (const std::string& word : words) text += (text.empty() ? "" : " ") + word;
  return text;
}

TEST(CliHelp, EveryCommandAndSubcommandHelpExitsZero) {
  testing::TestRoot root;
  // Each command is a copy, because --help is added to it and the table is const and shared with
  // the next test.
  for (std::vector<std::string> command : kHelpCommands) {
    const std::string name = Joined(command);
    command.push_back("--help");
    const RunResult r = RunTessalyctl(command);
    EXPECT_EQ(r.exitCode, 0) << name << ": " << r.err;
    EXPECT_EQ(r.out.rfind("Usage: tessalyctl ", 0), 0u) << name << ": " << r.out;
    EXPECT_EQ(r.err, "") << name;
  }
  // Checked once after the loop; a file left by any of the commands would still be there.
  EXPECT_TRUE(std::filesystem::is_empty(root.path())) << "--help touched the system root";
}

TEST(CliHelp, TheTableCoversEveryCommandTessalyctlLists) {
  const RunResult help = RunTessalyctl({"--help"});
  const std::vector<std::string> lines = SplitLines(help.out);
  auto line = std::find(lines.begin(), lines.end(), "Commands:");
  ASSERT_NE(line, lines.end()) << help.out;
  int commands = 0;
  // The list runs from the line after the heading to the first empty line or the end of the text.
  for (++line; line != lines.end() && !line->empty(); ++line) {
    // Command lines are indented by two spaces, so the name goes from character 2 to the next
    // space: "  scan  ..." gives "scan". Sub-commands are not in this list, so the table has to be
    // extended by hand for a new one.
    const std::string name = line->substr(2, line->find(' ', 2) - 2);
    EXPECT_TRUE(std::find(kHelpCommands.begin(), kHelpCommands.end(), std::vector<std::string>{name}) !=
                kHelpCommands.end())
        << name;
    ++commands;
  }
  // Keeps the test from passing on a list that it failed to read: with no lines the loop would
  // check nothing.
  EXPECT_GE(commands, 10);
}

TEST(CliHelp, VersionNamesTheProgramAndItsVersion) {
  const RunResult r = RunTessalyctl({"--version"});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out, std::string("tessalyctl ") + TESSALY_VERSION + "\n");
}

// The error is compared as the beginning of the line, so an entry may stop short of a long list of
// fields. An empty help means the hint for the program as a whole.
struct UsageCase {
  std::vector<std::string> args;
  std::string error;  // the first line on stderr
  std::string help;   // whose --help the second line names
};

TEST(CliHelp, AWrongArgumentGivesTheErrorAndOneLinePointingAtHelp) {
  testing::TestRoot root;
  const UsageCase cases[] = {
      {{}, "tessalyctl: missing COMMAND", ""},
      {{"frobnicate"}, "tessalyctl: unknown command 'frobnicate'", ""},
      {{"status", "extra"}, "tessalyctl status: takes no arguments other than --json", "status"},
      {{"status", "--fields", "ssid"}, "tessalyctl status: --fields chooses the columns of a listing", "status"},
      {{"scan", "--fields", "ssid,rssi"}, "tessalyctl scan: unknown field 'rssi' (the fields are ssid, bssid", "scan"},
      {{"scan", "--fields"}, "tessalyctl scan: --fields needs a comma-separated list of fields", "scan"},
      {{"apply", "now"}, "tessalyctl apply: takes no arguments", "apply"},
      {{"profile"}, "tessalyctl profile: missing sub-command", "profile"},
      {{"profile", "frobnicate"}, "tessalyctl profile: unknown sub-command 'frobnicate'", "profile"},
      {{"profile", "list", "Home"}, "tessalyctl profile list: takes no arguments other than", "profile list"},
      {{"profile", "list", "--fields", "name,pass"}, "tessalyctl profile list: unknown field 'pass'", "profile list"},
      {{"profile", "show"}, "tessalyctl profile show: takes one profile NAME", "profile show"},
      {{"profile", "add"}, "tessalyctl profile add: missing profile NAME", "profile add"},
      {{"profile", "add", "P", "--auth", "wep"}, "tessalyctl profile add: ", "profile add"},
      {{"connect"}, "tessalyctl connect: missing the network's SSID or BSSID", "connect"},
      {{"certs", "list", "ca"}, "tessalyctl certs: expected 'list [my|root]'", "certs"},
      {{"certs", "list", "--fields", "serial"}, "tessalyctl certs list: unknown field 'serial'", "certs list"},
      {{"advanced"}, "tessalyctl advanced: expected 'show' or 'set KEY=VALUE...'", "advanced"},
      {{"advanced", "show", "x"}, "tessalyctl advanced show: takes no arguments other than --json", "advanced show"},
      {{"advanced", "set", "speed=1"}, "tessalyctl advanced set: 'speed=1' is not KEY=VALUE", "advanced set"},
      {{"radio", "maybe"}, "tessalyctl radio: expected on or off", "radio"},
      {{"oid", "query"}, "tessalyctl oid: query takes 0xOID LENGTH", "oid"},
      {{"decode-bss"}, "tessalyctl decode-bss: takes one FILE", "decode-bss"},
      {{"passphrase", "IEEE"}, "tessalyctl passphrase: takes an SSID and a PASSPHRASE", "passphrase"},
  };
  for (const UsageCase& c : cases) {
    const std::string name = Joined(c.args);
    const RunResult r = RunTessalyctl(c.args);
    EXPECT_EQ(r.exitCode, 2) << name;
    const std::vector<std::string> lines = SplitLines(r.err);
    // One line for the error and one for the hint. This has to stop the test on failure, since
    // both lines are read by index below.
    ASSERT_EQ(lines.size(), 2u) << name << ":\n" << r.err;
    EXPECT_EQ(lines[0].rfind(c.error, 0), 0u) << name << ": " << lines[0];
    const std::string command = c.help.empty() ? "" : " " + c.help;
    // For help "profile list" the hint is "Try 'tessalyctl profile list --help' for its usage.";
    // without a command to name it points at the list of commands.
    const std::string hint = c.help.empty() ? "Try 'tessalyctl --help' for the commands."
                                            : "Try 'tessalyctl" + command + " --help' for its usage.";
    EXPECT_EQ(lines[1], hint) << name;
    EXPECT_EQ(r.out, "") << name;
  }
}

// --- read-only commands and the system root -----------------------------------

TEST(CliSystemRoot, ReadOnlyCommandsNeverCreateAMistypedRoot) {
  testing::TestRoot root;
  // A path inside the test's own folder that nobody creates. TESSALY_ROOT points at it during the
  // loop and is set back to the real root at the end.
  const std::filesystem::path typo = root / "tessaly-typo";
  ::setenv("TESSALY_ROOT", typo.c_str(), 1);
  for (const std::vector<std::string>& command : std::vector<std::vector<std::string>>{
           {"status"}, {"scan"}, {"profile", "list"}, {"profile", "show", "Home"}, {"advanced", "show"}}) {
    const RunResult r = RunTessalyctl(command);
    EXPECT_EQ(r.exitCode, 1) << command[0];
    const std::string message = ": no system root at " + typo.string() + "\n";
    // Only the first word of the command is compared, so the prefix may go on with a sub-command.
    EXPECT_EQ(r.err.rfind("tessalyctl " + command[0], 0), 0u) << r.err;
    // Without this guard the subtraction below would wrap around for a shorter text, and substr
    // would throw.
    ASSERT_GE(r.err.size(), message.size()) << r.err;
    EXPECT_EQ(r.err.substr(r.err.size() - message.size()), message) << r.err;
    EXPECT_EQ(r.out, "") << Joined(command);
    // Checked after each command, so the failure names the one that created the folder.
    EXPECT_FALSE(std::filesystem::exists(typo)) << Joined(command) << " created the root";
  }
  ::setenv("TESSALY_ROOT", root.path().c_str(), 1);
}

TEST(CliSystemRoot, ReadOnlyCommandsInAnEmptyRootFindNoCardAndWriteNothing) {
  testing::TestRoot root;
  // Run from a folder of their own: nothing may land in it either.
  testing::TestRoot workingFolder;
  // The working folder belongs to the whole test process and is inherited by the commands, so it
  // is remembered here and put back before the temporary folder goes away.
  const std::filesystem::path before = std::filesystem::current_path();
  std::filesystem::current_path(workingFolder.path());
  ::setenv("TESSALY_ROOT", root.path().c_str(), 1);
  for (const std::vector<std::string>& command :
       std::vector<std::vector<std::string>>{{"status"}, {"scan"}, {"profile", "list"}}) {
    const RunResult r = RunTessalyctl(command);
    EXPECT_EQ(r.exitCode, 1) << command[0];
    EXPECT_NE(r.err.find("no card found under " + root.path().string()), std::string::npos) << r.err;
    // The root has to exist but stay empty: unlike in the test above, it is the card that is
    // missing, not the root.
    EXPECT_TRUE(std::filesystem::is_empty(root.path())) << Joined(command) << " wrote into the root";
    EXPECT_TRUE(std::filesystem::is_empty(workingFolder.path())) << Joined(command) << " wrote into its folder";
  }
  std::filesystem::current_path(before);
  // Even without a card, status prints its one line to standard output, next to the error and exit
  // code 1; the JSON form below does the same.
  EXPECT_EQ(RunTessalyctl({"status"}).out, "status: NIC or driver not ready\n");
  const RunResult json = RunTessalyctl({"status", "--json"});
  EXPECT_EQ(json.exitCode, 1);
  EXPECT_EQ(Json::parse(json.out, nullptr, false), Json({{"status", "NIC or driver not ready"}})) << json.out;
}

// --- listings and records without a card --------------------------------------

TEST(CliOutput, CertsListAsJsonAndWithChosenFields) {
  testing::TestRoot root;
  const testing::Key key = testing::NewKey();
  // The tab in the name shows the two forms of output apart: JSON gives back the real character,
  // while a text column has to show it as \x09 so that it cannot be taken for a column border.
  const testing::Cert ca = testing::MakeCert(key.get(), "Lab\tCA");
  const auto der = testing::WritePem(root / "certs/root/ca.pem", ca.get(), "Lab");
  // Worked out by the test from the certificate's bytes, so the listing is held against a value it
  // did not produce itself.
  const std::string thumbprint = dot1x::ThumbprintHex(testing::Sha1(der));

  const Json certs = ParsedJson(RunTessalyctl({"certs", "list", "root", "--json"}));
  ASSERT_TRUE(certs.is_array());
  ASSERT_EQ(certs.size(), 1u);
  // The whole object is compared, so an extra or missing key fails too. Subject and issuer are the
  // same name.
  EXPECT_EQ(certs[0], Json({{"thumbprint", thumbprint},
                            {"issued-to", "Lab\tCA"},
                            {"issued-by", "Lab\tCA"},
                            {"expires", testing::kExpiry},
                            {"friendly-name", "Lab"}}));
  // An empty store gives an empty array, not an error and not null.
  EXPECT_EQ(ParsedJson(RunTessalyctl({"certs", "list", "my", "--json"})), Json::array());

  const RunResult chosen = RunTessalyctl({"certs", "list", "root", "--fields", "expires,issued-to"});
  EXPECT_EQ(chosen.exitCode, 0) << chosen.err;
  // The columns come in the order they were asked for, not in that of the full listing.
  EXPECT_EQ(chosen.out, std::string(testing::kExpiry) + "\tLab\\x09CA\n");
}

TEST(CliOutput, AHeaderRowOnlyWhenStandardOutputIsATerminal) {
  testing::TestRoot root;
  // Only the SSID is set; the other columns come from the entry's defaults, the 76% further down
  // among them.
  testing::TestBssEntry lobby;
  lobby.ssid = "Lobby";
  const std::vector<std::uint8_t> list = testing::BuildBssList({lobby});
  const std::filesystem::path file = root / "scan.bin";
  // The temporary stream closes at the end of the statement, so the file is complete before
  // tessalyctl opens it.
  std::ofstream(file, std::ios::binary)
      .write(reinterpret_cast<const char*>(list.data()), static_cast<std::streamsize>(list.size()));

  const RunResult piped = RunTessalyctl({"decode-bss", file.string()});
  ASSERT_EQ(piped.exitCode, 0) << piped.err;
  ASSERT_EQ(SplitLines(piped.out).size(), 1u) << piped.out;
  // The piped output is the expected value here: on a terminal the same rows have to follow, with
  // nothing but the header added.
  EXPECT_EQ(RunOnTerminal({"decode-bss", file.string()}),
            "SSID\tBSSID\tSIGNAL\tCHANNEL\tENCRYPTION\tAUTHENTICATION\tNETWORK-TYPE\tSECURITY-CLASS\n" + piped.out);
  // The header follows --fields as well, in its choice of columns and in their order.
  EXPECT_EQ(RunOnTerminal({"decode-bss", file.string(), "--fields", "signal,ssid"}), "SIGNAL\tSSID\n76%\tLobby\n");
  // JSON is for scripts: no header, whatever the output.
  EXPECT_TRUE(Json::accept(RunOnTerminal({"decode-bss", file.string(), "--json"})));
}

// --- against the simulated card ------------------------------------------------

class CliOutputOnCard : public testing::SimCardFixture {};

TEST_F(CliOutputOnCard, StatusAsJsonWhileDisconnectedAndConnected) {
  // While disconnected the status is the one key; the network's keys are left out rather than
  // given as null.
  EXPECT_EQ(ParsedJson(RunTessalyctl({"status", "--json"})), Json({{"status", "Disconnected"}}));

  ASSERT_EQ(RunTessalyctl({"profile", "add", "Lobby", "--ssid", "Lobby"}).exitCode, 0);
  ASSERT_EQ(RunTessalyctl({"profile", "activate", "Lobby"}).exitCode, 0);
  const Json status = ParsedJson(RunTessalyctl({"status", "--json"}));
  // The exact set of keys, so that a script can rely on them and a new key has to be entered here.
  EXPECT_EQ(Keys(status), (std::set<std::string>{"status", "ssid", "bssid", "channel", "signal"}));
  EXPECT_EQ(status["status"], "Connected");
  EXPECT_EQ(status["ssid"], "Lobby");
  EXPECT_EQ(status["bssid"], "02-00-4C-00-00-01");
  EXPECT_EQ(status["channel"], 1);
  // Has to hold before get<int>() below, which throws for a value that is not a number.
  ASSERT_TRUE(status["signal"].is_number_integer());
  // The same values as the lines give.
  const RunResult lines = RunTessalyctl({"status"});
  // JSON gives the signal as a bare number, the text adds the percent sign. The two come from
  // separate runs, so the signal has to stay the same between them.
  EXPECT_NE(lines.out.find("signal: " + std::to_string(status["signal"].get<int>()) + "%\n"), std::string::npos)
      << lines.out;
}

TEST_F(CliOutputOnCard, ScanAsJsonNamesEachNetworksSecurity) {
  const Json scan = ParsedJson(RunTessalyctl({"scan", "--json"}));
  ASSERT_TRUE(scan.is_array());
  std::map<std::string, Json> byBssid;
  for (const Json& network : scan) {
    EXPECT_EQ(Keys(network), (std::set<std::string>{"ssid", "bssid", "signal", "channel", "encryption",
                                                    "authentication", "network-type", "security-class", "security"}));
    // Indexed by BSSID, because the hidden network has an empty SSID and the order of the listing
    // does not matter.
    byBssid[network["bssid"].get<std::string>()] = network;
  }
  const std::pair<const char*, const char*> security[] = {
      {"02-00-4C-00-00-01", "Open"},     {"02-00-57-00-00-02", "WEP"},  {"02-00-48-00-00-04", "WPA-PSK"},
      {"02-00-4F-00-00-05", "WPA2-PSK"}, {"02-00-43-00-00-07", "WPA2"}, {"02-00-41-00-00-08", "Open"},
  };
  for (const auto& [bssid, words] : security) {
    // The [] of a map adds an empty entry for a missing key, so the presence is tested first, and
    // a missing network is reported as such.
    ASSERT_EQ(byBssid.count(bssid), 1u) << bssid;
    EXPECT_EQ(byBssid[bssid]["security"], words) << bssid;
  }
  EXPECT_EQ(byBssid["02-00-4F-00-00-05"]["ssid"], "OfficeWPA2");
  EXPECT_EQ(byBssid["02-00-4F-00-00-05"]["channel"], 9);
  EXPECT_EQ(byBssid["02-00-4F-00-00-05"]["security-class"], 5);
  EXPECT_EQ(byBssid["02-00-41-00-00-08"]["ssid"], "");  // hidden
  EXPECT_TRUE(byBssid["02-00-4C-00-00-01"]["signal"].is_number_integer());
}

TEST_F(CliOutputOnCard, ScanFieldsChooseAndOrderTheColumns) {
  const RunResult chosen = RunTessalyctl({"scan", "--fields", "ssid,signal"});
  ASSERT_EQ(chosen.exitCode, 0) << chosen.err;
  // This run uses the --fields=LIST form and the one above uses two separate words; both have to
  // be accepted.
  const RunResult reversed = RunTessalyctl({"scan", "--fields=signal,ssid,security"});
  ASSERT_EQ(reversed.exitCode, 0) << reversed.err;
  // Collects Lobby's row with its two fields swapped, signal first, which is the order the second
  // listing uses.
  std::set<std::string> lobby;
  for (const std::string& line : SplitLines(chosen.out)) {
    const std::vector<std::string> fields = Fields(line);
    ASSERT_EQ(fields.size(), 2u) << line;
    EXPECT_EQ(fields[1].back(), '%') << line;
    if (fields[0] == "Lobby") lobby.insert(fields[1] + "\t" + fields[0]);
  }
  // Exactly one row, so that begin() below is valid and there is a single signal to compare with.
  ASSERT_EQ(lobby.size(), 1u) << chosen.out;
  bool found = false;
  for (const std::string& line : SplitLines(reversed.out)) {
    ASSERT_EQ(Fields(line).size(), 3u) << line;
    if (Fields(line)[1] == "Lobby") {
      found = true;
      // The row from the first listing with the security column added: the same values in the new
      // order.
      EXPECT_EQ(line, *lobby.begin() + "\tOpen");
    }
  }
  // Without this the test would pass if no row of the second listing had the name in its second
  // column.
  EXPECT_TRUE(found) << reversed.out;
}

TEST_F(CliOutputOnCard, ProfilesAsJsonKeepSecretsMasked) {
  // The SSID holds a tab, which has to come back unchanged in JSON and as \x09 in the text
  // listing.
  ASSERT_EQ(
      RunTessalyctl({"profile", "add", "Home", "--ssid", "Home\tWPA", "--auth", "wpa-psk", "--psk", "tessaly-home"})
          .exitCode,
      0);
  ASSERT_EQ(RunTessalyctl({"profile", "add", "Cell", "--adhoc", "--ssid", "Picnic", "--channel", "10"}).exitCode, 0);

  const Json list = ParsedJson(RunTessalyctl({"profile", "list", "--json"}));
  ASSERT_TRUE(list.is_array());
  ASSERT_EQ(list.size(), 2u) << list.dump();
  std::map<std::string, Json> byName;
  for (const Json& profile : list) {
    EXPECT_EQ(Keys(profile), (std::set<std::string>{"name", "ssid", "channel", "authentication", "encryption",
                                                    "network-type", "active"}));
    byName[profile["name"].get<std::string>()] = profile;
  }
  EXPECT_EQ(byName["Home"]["ssid"], "Home\tWPA");
  // A profile added without a channel has the key with null, so each profile has the same set of
  // keys.
  EXPECT_TRUE(byName["Home"]["channel"].is_null());
  EXPECT_EQ(byName["Home"]["active"], false);
  EXPECT_EQ(byName["Cell"]["channel"], 10);

  const RunResult fields = RunTessalyctl({"profile", "list", "--fields", "ssid,name"});
  EXPECT_EQ(fields.exitCode, 0) << fields.err;
  EXPECT_NE(fields.out.find("Home\\x09WPA\tHome\n"), std::string::npos) << fields.out;

  // Asked for in lower case while the profile is stored as "Home": names are matched without
  // regard to case, and the answer keeps the stored spelling.
  const RunResult shown = RunTessalyctl({"profile", "show", "home", "--json"});
  const Json show = ParsedJson(shown);
  EXPECT_EQ(show["Name"], "Home");
  EXPECT_EQ(show["WPAPSK"], "********");
  EXPECT_EQ(show["AuthenType"], 4);
  EXPECT_EQ(show["SSID"], "Home\tWPA");
  // Searches the raw output rather than one key, so the passphrase cannot slip out under any other
  // name either.
  EXPECT_EQ(shown.out.find("tessaly-home"), std::string::npos) << shown.out;
}

TEST_F(CliOutputOnCard, AdvancedShowAsJsonHasEverySettingItPrints) {
  const RunResult lines = RunTessalyctl({"advanced", "show"});
  ASSERT_EQ(lines.exitCode, 0) << lines.err;
  const Json advanced = ParsedJson(RunTessalyctl({"advanced", "show", "--json"}));
  std::set<std::string> keys;
  // The name of a setting is the text before the line's first colon.
  for (const std::string& line : SplitLines(lines.out)) keys.insert(line.substr(0, line.find(':')));
  // Compared as sets, so a setting that only one of the two forms prints fails in either
  // direction.
  EXPECT_EQ(Keys(advanced), keys);
  // This setting is an object with the chosen position as a number and the item's words as text;
  // plain numbers and switches below are given directly.
  EXPECT_TRUE(advanced["wireless-mode"]["position"].is_number_integer());
  EXPECT_TRUE(advanced["wireless-mode"]["item"].is_string());
  EXPECT_TRUE(advanced["tx-burst"].is_boolean());
  EXPECT_TRUE(advanced["roam-dbm"].is_number_integer());
  EXPECT_EQ(advanced["radio"], true);
}

}  // namespace
}  // namespace tessaly
