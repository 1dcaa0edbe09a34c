// The key and credential options as profile add, profile edit and connect
// all read them: what each value becomes, the usage error for a bad one,
// and the secrets to be read from standard input, in their order.
#include "cli/key_options.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace tessaly::cli {
namespace {

// An option is SLOT:FORM:TEXT. A refused one must say why and leave all four slots empty.
TEST(KeyOptions, WepKeysAreStoredInTheirSlotOrRefusedWithTheReason) {
  struct Case {
    std::string spec;
    std::optional<std::string> error;  // nothing: stored
    int slot;                          // 1-4 when stored
    int form;
    std::string text;
  };
  // Only the first two colons separate, so "a:b:c" stays whole as an ASCII key. The slot is read
  // as a number, so 04 is 4, and hex digits are stored in lower case. Positions in the messages
  // count from 1 within the key text: in 012345678g the g is at 10. A 0X prefix is not skipped, so
  // its X is refused at 2. The over-long keys have 27 digits and 14 characters, one above each
  // limit.
  const std::vector<Case> cases = {
      {"1:hex:01234ABCDE", std::nullopt, 1, security::kWepFormHex, "01234abcde"},
      {"04:ascii:a:b:c", std::nullopt, 4, security::kWepFormAscii, "a:b:c"},
      {"1:hex:012345678g", "--wep-key 1: 'g' is not a hex digit (position 10)", 0, 0, ""},
      {"2:hex:01\\", "--wep-key 2: '\\x5C' is not a hex digit (position 3)", 0, 0, ""},
      {"1:hex:01234567x9", "--wep-key 1: 'x' is not a hex digit (position 9)", 0, 0, ""},
      {"1:hex:0X23456789", "--wep-key 1: 'X' is not a hex digit (position 2)", 0, 0, ""},
      {"3:ascii:ab\x7F", "--wep-key 3: '\\x7F' is not a printable ASCII character (position 3)", 0, 0, ""},
      {"2:ascii:ab\xC3\xA9", "--wep-key 2: '\\xC3' is not a printable ASCII character (position 3)", 0, 0, ""},
      {"2:hex:" + std::string(27, '0'), "--wep-key: a hexadecimal key is at most 26 hex digits", 0, 0, ""},
      {"2:ascii:" + std::string(14, 'a'), "--wep-key: an ASCII key is at most 13 characters", 0, 0, ""},
      {"5:hex:0123456789", "--wep-key: the slot is 1 to 4", 0, 0, ""},
      {"1:bin:0101", "--wep-key: the form is hex or ascii", 0, 0, ""},
      {"1-hex-0123456789", "--wep-key takes SLOT:hex:DIGITS or SLOT:ascii:TEXT", 0, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.spec);
    WepKeyOptions keys;
    EXPECT_EQ(ParseWepKeyOption(c.spec, keys), c.error);
    // Goes through all four slots and not just the expected one, so a key put in a wrong slot, or
    // stored despite an error, fails too.
    for (int slot = 1; slot <= 4; ++slot) {
      const auto& key = keys[static_cast<std::size_t>(slot - 1)];
      ASSERT_EQ(key.has_value(), !c.error && slot == c.slot) << "slot " << slot;
      if (key) {
        EXPECT_EQ(key->form, c.form);
        EXPECT_EQ(key->text, c.text);
      }
    }
  }
}

TEST(KeyOptions, TakesOnlyItsOwnOptionsAndChecksTheirValues) {
  struct Case {
    std::string option;
    std::string value;
    // Whether the option belongs here, apart from whether its value is good: a bad value is still
    // taken and reported as an error, while --ssid is left for another parser, without an error.
    bool taken;
    std::optional<std::string> error;
  };
  const std::vector<Case> cases = {
      {"--tx-key", "3", true, std::nullopt}, {"--tx-key", "0", true, "--tx-key takes a slot from 1 to 4"},
      {"--eap", "ttls", true, std::nullopt}, {"--eap", "leap", true, "unknown --eap 'leap'"},
      {"--psk", "-", true, std::nullopt},    {"--ssid", "Lobby", false, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.option + " " + c.value);
    KeyOptions keys;
    const KeyOptionResult result = TakeKeyOption(c.option, c.value, keys);
    EXPECT_EQ(result.taken, c.taken);
    EXPECT_EQ(result.error, c.error);
  }
  KeyOptions keys;
  TakeKeyOption("--tx-key", "3", keys);
  TakeKeyOption("--eap", "ttls", keys);
  EXPECT_EQ(keys.txKey, 3);
  EXPECT_EQ(Dot1xMethodOf(keys.eap), profiles::Dot1xMethod::Ttls);
  // Without --eap the method is PEAP.
  EXPECT_EQ(Dot1xMethodOf(std::nullopt), profiles::Dot1xMethod::Peap);
}

TEST(KeyOptions, SecretsFromInputFollowTheDocumentedOrderAndLengthsAreChecked) {
  KeyOptions keys;
  // The options are given in the reverse of the expected order, so the order must come from
  // SecretsFromInput and not from the command line.
  for (const char* option : {"--tunnel-password", "--password", "--leap-password", "--psk"})
    TakeKeyOption(option, "-", keys);
  TakeKeyOption("--identity", "-", keys);  // not a secret: taken as it is
  // The pointers lead into keys itself, so the caller can write each secret in place; they are
  // good only while keys and those values live.
  const std::vector<std::string*> secrets = keys.SecretsFromInput();
  EXPECT_EQ(secrets,
            (std::vector<std::string*>{&*keys.psk, &*keys.leapPassword, &*keys.password, &*keys.tunnelPassword}));

  EXPECT_EQ(CheckKeyOptionLengths(keys), std::nullopt);
  // 257 is the first length refused. The 256 set below must pass, or its message would come back
  // in place of the 802.1X one for 128 characters.
  keys.leapUser = std::string(257, 'u');
  EXPECT_EQ(CheckKeyOptionLengths(keys), "the LEAP user name and password are at most 256 characters");
  keys.leapUser = std::string(256, 'u');
  keys.tunnelIdentity = std::string(128, 't');
  EXPECT_EQ(CheckKeyOptionLengths(keys), "802.1X texts are at most 127 characters");
}

}  // namespace
}  // namespace tessaly::cli
