// tessalyctl and awkward input as whole processes: a name from the air with
// a NUL in it, typed keys and passphrases refused with their reason, and
// 802.1X texts as long as a profile takes them.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <string>
#include <vector>

#include "support/process.h"
#include "support/sim_card_fixture.h"
#include "support/sim_programs.h"

namespace tessaly {
namespace {

using testing::RunResult;
using testing::RunTessalyctl;
using testing::SplitLines;

// A card whose one network has a NUL inside its SSID.
class CliInput : public testing::SimCardFixture {
 protected:
  // Replaces the base SetUp, so the card runs with this scenario alone and the default networks
  // are absent.
  void SetUp() override {
    const std::string scenario = (root_ / "nul.json").string();
    std::ofstream(scenario) << R"({"networks":[{"ssid":"Lob\u0000by","bssid":"02-00-4C-00-00-01","channel":1}]})";
    StartCard({"--scenario", scenario});
  }
};

TEST_F(CliInput, ScanShowsEveryByteOfAnSsidWithANul) {
  const RunResult scan = RunTessalyctl({"scan"});
  ASSERT_EQ(scan.exitCode, 0) << scan.err;
  const std::vector<std::string> lines = SplitLines(scan.out);
  ASSERT_EQ(lines.size(), 1u) << scan.out;
  // The text up to the second tab is the first two columns; the signal and the rest are not
  // compared. The NUL must appear as the four characters \x00, with "by" still after it, which
  // output cut at the NUL would lose.
  EXPECT_EQ(lines[0].substr(0, lines[0].find('\t', lines[0].find('\t') + 1)), "Lob\\x00by\t02-00-4C-00-00-01");
}

TEST_F(CliInput, PassphraseRefusesWhatAProfileRefuses) {
  const std::string message =
      "Invalid WPA Pre-Shared key. WPA-PSK used field should use 8-63 ASCII characters or 64 Hex characters.";
  // Three ways to miss the rule: 7 characters, one too few; none at all; and 64 characters, a
  // length that has to be all hex, made of a letter that is not.
  for (const std::string& psk : {std::string("1234567"), std::string(), std::string(64, 'g')}) {
    const RunResult profile = RunTessalyctl({"profile", "add", "P", "--auth", "wpa2-psk", "--psk", psk});
    EXPECT_EQ(profile.exitCode, 1) << psk;
    EXPECT_NE(profile.err.find(message), std::string::npos) << profile.err;
    // The same text goes to the key calculator, which has to refuse it in the same words, so the
    // two commands cannot drift apart on what a valid passphrase is.
    const RunResult passphrase = RunTessalyctl({"passphrase", "IEEE", psk});
    EXPECT_EQ(passphrase.exitCode, 1) << psk;
    EXPECT_EQ(passphrase.out, "");
    EXPECT_NE(passphrase.err.find(message), std::string::npos) << passphrase.err;
  }
}

TEST_F(CliInput, WepKeyNamesTheCharacterThatIsNotHex) {
  // Positions count from 1 and start after "hex:", so the g in 012345678g is at 10. Counting is by
  // byte: the two-byte é is reported by its first byte, C3, at 3. Bytes that cannot be printed are
  // shown as \x and two digits.
  const std::pair<std::string, std::string> cases[] = {
      {"1:hex:012345678g", "--wep-key 1: 'g' is not a hex digit (position 10)"},
      {"3:hex:01\t", "--wep-key 3: '\\x09' is not a hex digit (position 3)"},
      {"3:hex:0x", "--wep-key 3: 'x' is not a hex digit (position 2)"},
      {"2:hex:01\xC3\xA9", "--wep-key 2: '\\xC3' is not a hex digit (position 3)"},
  };
  for (const auto& [key, message] : cases) {
    // No profile P is stored beforehand: the refusal has to come from reading the key.
    const RunResult r = RunTessalyctl({"profile", "add", "P", "--encryption", "wep", "--wep-key", key});
    EXPECT_EQ(r.exitCode, 2) << key;
    EXPECT_NE(r.err.find(message), std::string::npos) << r.err;
  }
}

// The longest texts a profile takes (127 bytes), all multi-byte UTF-8 so
// that they triple on the card's control line.
std::string LongText(const std::string& character) {
  // A three-byte character is added 42 times, to 126 bytes, and one '~' fills the last. Whole
  // characters are added, so the text is valid UTF-8 at exactly 127 bytes.
  std::string text;
  while (text.size() + character.size() < 127) text += character;
  return text + std::string(127 - text.size(), '~');  // percent-encoded too
}

// A card whose 802.1X network wants the longest identities a profile holds.
class CliLongCredentials : public testing::SimCardFixture {
 protected:
  void SetUp() override {
    const std::string scenario = (root_ / "archive.json").string();
    // The credentials are spliced into the JSON as they are. That works because they hold no
    // quote, backslash or control character; a new value with one of these would need escaping.
    std::ofstream(scenario) << R"({"networks":[{"ssid":"Archive","bssid":"02-00-41-00-00-0C","channel":11,
      "security":"wpa2-eap","ciphers":["ccmp"],
      "eap":{"method":"peap","inner":"mschapv2","identity":")" +
                                   identity_ + R"(","tunnel_identity":")" + tunnelIdentity_ +
                                   R"(","tunnel_password":")" + password_ + R"("}}]})";
    StartCard({"--scenario", scenario});
  }

  // Set when the fixture is constructed, so SetUp can already write them into the scenario, and
  // the test passes the very same strings to tessalyctl.
  const std::string identity_ = LongText("\xE8\xBA\xAB");        // 身
  const std::string tunnelIdentity_ = LongText("\xE4\xBB\xBD");  // 份
  const std::string password_ = std::string(127, 'p');
};

TEST_F(CliLongCredentials, EveryFieldAtItsLargestStillAuthenticates) {
  const std::string thumbprint(2 * 63, 'a');  // the most a thumbprint text holds
  // Every text field is filled in one command, so that their sum is tried as well as each length.
  // The tunnel identity and password equal those in the scenario.
  const RunResult add = RunTessalyctl({"profile",
                                       "add",
                                       "Archive",
                                       "--ssid",
                                       "Archive",
                                       "--auth",
                                       "wpa2",
                                       "--encryption",
                                       "aes",
                                       "--eap",
                                       "peap",
                                       "--identity",
                                       identity_,
                                       "--password",
                                       password_,
                                       "--tunnel-identity",
                                       tunnelIdentity_,
                                       "--tunnel-password",
                                       password_,
                                       "--client-cert",
                                       thumbprint,
                                       "--server-cert",
                                       thumbprint,
                                       "--server-name",
                                       LongText("\xE4\xB8\xAD"),
                                       "--name-rule",
                                       "exact"});
  ASSERT_EQ(add.exitCode, 0) << add.err;
  // Adding stores the profile; this step sends the fields to the card.
  const RunResult activate = RunTessalyctl({"profile", "activate", "Archive"});
  EXPECT_EQ(activate.exitCode, 0) << activate.err;
  // The exit code alone would not show that the authentication ran, so its result is looked for in
  // the output.
  EXPECT_NE(activate.out.find("authentication: accepted"), std::string::npos) << activate.out << activate.err;
}

// A secret read from standard input is read up to the longest value any
// field takes (the LEAP password's 256 bytes) and one byte more: an endless
// input is refused at once instead of filling the memory.
TEST_F(CliInput, SecretsFromStandardInputAreReadUpToTheLongestFieldOnly) {
  // Runs tessalyctl with the file at `input` as its standard input. The 15 seconds bound a run
  // that would go on reading an endless input.
  const auto run = [](const std::vector<std::string>& args, const std::string& input) {
    std::vector<std::string> argv = {TESSALYCTL_BIN};
    argv.insert(argv.end(), args.begin(), args.end());
    return testing::RunProgram(argv, std::chrono::seconds(15), input);
  };
  const std::string message = "a secret given as '-' is at most 256 bytes, and standard input holds a longer line";
  const std::vector<std::vector<std::string>> commands = {
      {"profile", "add", "P", "--auth", "wpa2-psk", "--psk", "-"},
      {"profile", "edit", "P", "--leap-password", "-"},
      {"profile", "add", "P", "--auth", "wpa2", "--identity", "a", "--password", "-"},
      {"connect", "Lobby", "--eap", "peap", "--identity", "a", "--tunnel-password", "-"},
      {"passphrase", "IEEE", "-"},
  };
  const std::string tooLong = (root_ / "long.txt").string();
  // 257 bytes, one more than the limit, and then a line end: the smallest line that has to be
  // refused.
  std::ofstream(tooLong) << std::string(257, 'p') << "\n";
  // /dev/zero has neither a line end nor an end of file, so only a limit on the bytes read can
  // finish it. The file does end, and tests the limit's exact place.
  for (const std::string& input : {std::string("/dev/zero"), tooLong}) {
    for (const std::vector<std::string>& command : commands) {
      const RunResult r = run(command, input);
      // The passphrase command refuses with 1, the commands that take the secret as an option with
      // 2.
      const int refused = command[0] == "passphrase" ? 1 : 2;
      EXPECT_EQ(r.exitCode, refused) << command.back() << " " << input;
      EXPECT_NE(r.err.find(message), std::string::npos) << r.err;
      EXPECT_EQ(r.out, "");
    }
  }
  // None of the refused commands, ten runs in all, may have left a profile behind.
  EXPECT_EQ(RunTessalyctl({"profile", "list"}).out, "");

  // The longest LEAP password, with a CR LF line end, is taken whole.
  const std::string longest = (root_ / "longest.txt").string();
  // 258 bytes on disk, but the CR and LF are not part of the secret. Counting either of them would
  // push a password of the full 256 over the limit.
  std::ofstream(longest) << std::string(256, 'p') << "\r\n";
  const RunResult added =
      RunTessalyctl({"profile", "add", "Leap", "--auth", "leap", "--leap-user", "u", "--leap-password", "-"}, longest);
  EXPECT_EQ(added.exitCode, 0) << added.err;
  EXPECT_EQ(added.out, "added Leap\n");
}

}  // namespace
}  // namespace tessaly
