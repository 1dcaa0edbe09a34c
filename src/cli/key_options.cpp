/*
 * Reads key and credential options into a KeyOptions, one option and its value per call of
 * TakeKeyOption. WEP keys and slot numbers are parsed and checked on the way in, while the LEAP
 * and 802.1X texts are stored as given and measured later by CheckKeyOptionLengths. A secret given
 * as "-" stays in its field as that text until a caller replaces it through the pointers from
 * SecretsFromInput, so the lengths mean something only after that. Failed checks come back as
 * usage texts; nothing is printed here.
 */
#include "cli/key_options.h"

#include <algorithm>
#include <cstdio>

#include "platform/ascii_case.h"
#include "platform/hex_text.h"
#include "profiles/profile_fields.h"

namespace tessaly::cli {
namespace {

// Two hex digits make one byte, so 26 digits and 13 characters are the same key length.
constexpr std::size_t kMaxHexKey = 26;
constexpr std::size_t kMaxAsciiKey = 13;
constexpr std::size_t kMaxLeapText = 256;

// Bytes of 0x80 and above fail whether char is signed (negative, below 0x20) or unsigned (above
// 0x7E).
bool IsPrintableAscii(char c) {
  return c >= 0x20 && c <= 0x7E;
}

// One byte of what may be a longer character, as the scan lines print
// texts: \xHH unless it is plain printable ASCII other than the backslash.
std::string ShownByte(char c) {
  if (IsPrintableAscii(c) && c != '\\') return std::string(1, c);
  // The cast keeps the byte's value where char is signed; 0xC3 would otherwise be negative.
  return platform::HexEscape(static_cast<std::uint8_t>(c));
}

// `bad` must point into `text` itself, since the position is their distance plus one: in "12g4"
// the g has index 2 and is reported as position 3. Positions count bytes.
std::string BadCharacter(int slot, const std::string& text, std::string::const_iterator bad, const char* what) {
  return "--wep-key " + std::to_string(slot) + ": '" + ShownByte(*bad) + "' is not " + what + " (position " +
         std::to_string(bad - text.begin() + 1) + ")";
}

}  // namespace

std::vector<std::string*> KeyOptions::SecretsFromInput() {
  std::vector<std::string*> secrets;
  // The pointers lead into this object, so they hold only while it lives and its optionals stay
  // filled. The order of this list is the order in which the input lines are matched to the
  // secrets.
  for (std::optional<std::string>* secret : {&psk, &leapPassword, &password, &tunnelPassword}) {
    if (*secret && **secret == "-") secrets.push_back(&**secret);
  }
  return secrets;
}

std::optional<std::string> ParseWepKeyOption(const std::string& spec, WepKeyOptions& keys) {
  const std::size_t first = spec.find(':');
  // Without a first colon npos is carried over, so the single test below covers both missing
  // colons.
  const std::size_t second = first == std::string::npos ? first : spec.find(':', first + 1);
  if (second == std::string::npos) return "--wep-key takes SLOT:hex:DIGITS or SLOT:ascii:TEXT";
  const auto slot = ParseKeySlot(spec.substr(0, first));
  if (!slot) return "--wep-key: the slot is 1 to 4";
  const std::string form = spec.substr(first + 1, second - first - 1);
  WepKeyOption key;
  // Only the first two colons split the text: 2:ascii:a:b gives slot 2, form ascii and key text
  // a:b.
  key.text = spec.substr(second + 1);
  // No form is set in this branch, because WepKeyOption starts as kWepFormHex.
  if (form == "hex") {
    // Only the upper limit is tested; a shorter or even empty text is stored.
    if (key.text.size() > kMaxHexKey) return "--wep-key: a hexadecimal key is at most 26 hex digits";
    const auto bad = std::find_if_not(key.text.cbegin(), key.text.cend(), platform::IsHexDigit);
    if (bad != key.text.cend()) return BadCharacter(*slot, key.text, bad, "a hex digit");
    // The hexadecimal fields turn typed letters to lower case.
    key.text = platform::AsciiLowerCase(key.text);
  } else if (form == "ascii") {
    if (key.text.size() > kMaxAsciiKey) return "--wep-key: an ASCII key is at most 13 characters";
    // Each character is one key byte: printable ASCII only.
    const auto bad = std::find_if_not(key.text.cbegin(), key.text.cend(), IsPrintableAscii);
    if (bad != key.text.cend()) return BadCharacter(*slot, key.text, bad, "a printable ASCII character");
    key.form = security::kWepFormAscii;
  } else {
    return "--wep-key: the form is hex or ascii";
  }
  // ParseKeySlot has limited the slot to 1 to 4, so the index is 0 to 3. The slot is written after
  // all checks, so a malformed option changes nothing, and a repeated slot replaces the earlier
  // key.
  keys[static_cast<std::size_t>(*slot - 1)] = key;
  return std::nullopt;
}

std::optional<int> ParseKeySlot(const std::string& text) {
  // Decimal digits only ("01" is slot 1), as the other numbers are read.
  if (text.empty() || text.size() > 9) return std::nullopt;
  // At most nine digits get here, so the value stays within 999999999 and cannot overflow a 32-bit
  // int.
  int value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  if (value < 1 || value > static_cast<int>(security::kWepSlotCount)) return std::nullopt;
  return value;
}

KeyOptionResult TakeKeyOption(const std::string& option, const std::string& value, KeyOptions& keys) {
  // Starts as taken, and only the final else withdraws it. A known option with a bad value
  // therefore returns taken together with an error.
  KeyOptionResult result{true, std::nullopt};
  if (option == "--psk") {
    keys.psk = value;
  } else if (option == "--wep-key") {
    result.error = ParseWepKeyOption(value, keys.wepKeys);
  } else if (option == "--tx-key") {
    // A bad slot also clears a value from an earlier --tx-key, whereas a bad --eap below leaves
    // the earlier word in place.
    keys.txKey = ParseKeySlot(value);
    if (!keys.txKey) result.error = "--tx-key takes a slot from 1 to 4";
  } else if (option == "--leap-user") {
    keys.leapUser = value;
  } else if (option == "--leap-password") {
    keys.leapPassword = value;
  } else if (option == "--eap") {
    if (value != "peap" && value != "tls" && value != "ttls" && value != "md5") {
      result.error = "unknown --eap '" + value + "'";
    } else {
      keys.eap = value;
    }
  } else if (option == "--identity") {
    keys.identity = value;
  } else if (option == "--password") {
    keys.password = value;
  } else if (option == "--tunnel-identity") {
    keys.tunnelIdentity = value;
  } else if (option == "--tunnel-password") {
    keys.tunnelPassword = value;
  } else {
    result.taken = false;
  }
  return result;
}

std::optional<std::string> CheckKeyOptionLengths(const KeyOptions& keys) {
  // An option that was not given is never too long, and size() counts bytes, so a multi-byte
  // character uses up several.
  const auto longer = [](const std::optional<std::string>& text, std::size_t limit) {
    return text && text->size() > limit;
  };
  if (longer(keys.leapUser, kMaxLeapText) || longer(keys.leapPassword, kMaxLeapText)) {
    return "the LEAP user name and password are at most 256 characters";
  }
  for (const std::optional<std::string>* text :
       {&keys.identity, &keys.password, &keys.tunnelIdentity, &keys.tunnelPassword}) {
    if (longer(*text, profiles::kMaxProfileTextBytes)) return "802.1X texts are at most 127 characters";
  }
  return std::nullopt;
}

profiles::Dot1xMethod Dot1xMethodOf(const std::optional<std::string>& eap) {
  // An empty optional compares unequal to each word and falls through to PEAP. An unknown word
  // would do the same, so the word has to be checked beforehand, as TakeKeyOption does.
  if (eap == "tls") return profiles::Dot1xMethod::Tls;
  if (eap == "ttls") return profiles::Dot1xMethod::Ttls;
  if (eap == "md5") return profiles::Dot1xMethod::Md5Challenge;
  return profiles::Dot1xMethod::Peap;
}

}  // namespace tessaly::cli
