/*
 * Turns a JSON text into a Scenario, checking types and ranges on the way and keeping the first
 * problem as one line of text. ParseScenario fills a local Scenario through ReadCard and
 * ReadNetwork and moves it to the caller once no reader has complained. The readers share one
 * error string by reference: empty means good so far, and text set by a nested reader silences the
 * outer ones too. ReadNetwork must settle the security kind before ReadWep or ReadWpa runs,
 * because their defaults and checks depend on it. The MAC and channel helpers at the end wrap the
 * platform and driver functions.
 */
#include "card/scenario.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>

#include <nlohmann/json.hpp>

#include "driver/channel_plan.h"
#include "platform/hex_text.h"

namespace tessaly::sim {
namespace {

using Json = nlohmann::json;

// 1 << 20 is 1048576 bytes; a text of exactly that size still passes, since both checks use >. The
// error texts spell out "1 MiB", so change them together with this value.
constexpr std::size_t kMaxScenarioBytes = 1 << 20;
// Repeated as a literal in ParseScenario's error message.
constexpr std::size_t kMaxNetworks = 256;

// Reads typed fields out of one JSON object. The first problem wins and is
// kept with the path of the field ("networks[2].channel: ..."); later reads
// become no-ops so callers can read straight through.
class FieldReader {
 public:
  // The object and the error string are held by reference and must outlive the reader; the path is
  // its own copy. A reader built on an error string that already holds text does nothing from the
  // start.
  FieldReader(const Json& object, std::string path, std::string& error)
      : object_(object), path_(std::move(path)), error_(error) {}

  // Looks at the shared string, so it also turns false when another reader on the same string has
  // failed.
  bool ok() const { return error_.empty(); }

  // An empty `field` blames the object itself: with path "networks[2].wep_key" the message starts
  // "networks[2].wep_key: " and names no member.
  void Fail(const std::string& field, const std::string& message) {
    if (!ok()) return;
    error_ = (field.empty() ? path_ : Name(field)) + ": " + message;
  }

  // Every key of the object must be one of `known`.
  void RejectUnknown(std::initializer_list<const char*> known) {
    if (!ok()) return;
    std::set<std::string> allowed(known.begin(), known.end());
    // The library's default object type keeps its keys sorted, so of several unknown fields the
    // alphabetically first is reported, not the first in the file.
    for (auto it = object_.begin(); it != object_.end(); ++it) {
      if (!allowed.count(it.key())) {
        Fail(it.key(), "unknown field");
        return;
      }
    }
  }

  // Tests presence alone, whatever the error state. A field set to null counts as present and then
  // fails the type check of the method that reads it.
  bool Has(const char* field) const { return object_.contains(field); }

  // An absent field leaves `out` as it was, so the value the caller puts there beforehand is the
  // default. The length is counted in bytes, which for UTF-8 text can exceed the number of
  // characters.
  void Text(const char* field, std::string& out, std::size_t maxLength) {
    if (!ok() || !Has(field)) return;
    const Json& v = object_.at(field);
    if (!v.is_string()) return Fail(field, "must be a text");
    const std::string& text = v.get_ref<const std::string&>();
    if (text.size() > maxLength) return Fail(field, "longer than " + std::to_string(maxLength) + " bytes");
    out = text;
  }

  void Bool(const char* field, bool& out) {
    if (!ok() || !Has(field)) return;
    const Json& v = object_.at(field);
    if (!v.is_boolean()) return Fail(field, "must be true or false");
    out = v.get<bool>();
  }

  // Integers may be given as numbers or as "0x..." texts.
  void Integer(const char* field, long long low, long long high, long long& out) {
    if (!ok() || !Has(field)) return;
    const Json& v = object_.at(field);
    long long value = 0;
    // True for signed and unsigned integers but not for floating-point numbers, so 6 is taken and
    // 6.0 is refused.
    if (v.is_number_integer()) {
      value = v.get<long long>();
    } else if (v.is_string() && ParseHexText(v.get_ref<const std::string&>(), value)) {
    } else {
      // Malformed hex texts end here as well, and so do decimal texts such as "12", which lack the
      // 0x prefix.
      return Fail(field, "must be a whole number");
    }
    if (value < low || value > high) {
      return Fail(field, std::to_string(value) + " is outside " + std::to_string(low) + ".." + std::to_string(high));
    }
    out = value;
  }

  // Carries a field of type T through Integer's long long. The cast back loses nothing as long as
  // the caller's low..high fits T, as 0..0xFFFF does for the 16-bit driver version; keep that true
  // when adding fields.
  template <typename T>
  void Int(const char* field, long long low, long long high, T& out) {
    // Seeds the value with the current content, so an absent field is written back unchanged.
    long long value = static_cast<long long>(out);
    Integer(field, low, high, value);
    if (ok()) out = static_cast<T>(value);
  }

  void Mac(const char* field, MacAddress& out, bool required) {
    if (!ok()) return;
    if (!Has(field)) {
      if (required) Fail(field, "is required");
      return;
    }
    const Json& v = object_.at(field);
    // Stays empty both for a value that is not a text and for a text that does not parse, so one
    // message covers the two cases.
    std::optional<MacAddress> mac;
    if (v.is_string()) mac = ParseMacAddress(v.get_ref<const std::string&>());
    if (!mac) return Fail(field, "must be six hex pairs joined by '-' or ':'");
    out = *mac;
  }

  // Returns a pointer into the parsed document, valid while that document lives. nullptr stands
  // for an absent field as well as for a failure, so a caller that requires the field has to test
  // ok() before it reports the field as missing.
  const Json* Object(const char* field) {
    if (!ok() || !Has(field)) return nullptr;
    const Json& v = object_.at(field);
    if (!v.is_object()) {
      Fail(field, "must be an object");
      return nullptr;
    }
    return &v;
  }

  // Same contract as Object: nullptr for absent or failed. The elements are not checked here; the
  // callers test the type of each one.
  const Json* Array(const char* field) {
    if (!ok() || !Has(field)) return nullptr;
    const Json& v = object_.at(field);
    if (!v.is_array()) {
      Fail(field, "must be a list");
      return nullptr;
    }
    return &v;
  }

  // The root reader has an empty path, so its fields appear bare ("networks"), while nested ones
  // are joined with a dot ("networks[2].channel").
  std::string Name(const std::string& field) const { return path_.empty() ? field : path_ + "." + field; }

 private:
  static bool ParseHexText(const std::string& text, long long& value) {
    // Three to ten characters leave one to eight digits after the prefix. The largest value is
    // 0xFFFFFFFF, which fits long long, so the loop below cannot overflow.
    if (text.size() < 3 || text.size() > 10 || text[0] != '0' || (text[1] != 'x' && text[1] != 'X')) return false;
    value = 0;
    for (std::size_t i = 2; i < text.size(); ++i) {
      const auto digit = platform::HexDigitValue(text[i]);
      if (!digit) return false;
      // For "0x1F" the value goes 0, 1, then 1 * 16 + 15 = 31. A bad digit leaves a partial value
      // behind, which Integer discards when this returns false.
      value = value * 16 + *digit;
    }
    return true;
  }

  const Json& object_;
  std::string path_;
  std::string& error_;
};

// The 38 characters are two braces, 32 hex digits and four dashes. The size test comes first, so
// front(), back() and the fixed indexes below are in range.
bool IsGuidInBraces(const std::string& text) {
  // {8-4-4-4-12}
  if (text.size() != 38 || text.front() != '{' || text.back() != '}') return false;
  for (std::size_t i = 1; i < 37; ++i) {
    // Index 0 is the brace, so the first dash follows eight digits at 9, and the others come after
    // four digits each at 14, 19 and 24.
    const bool dash = (i == 9 || i == 14 || i == 19 || i == 24);
    if (dash ? text[i] != '-' : !platform::IsHexDigit(text[i])) return false;
  }
  return true;
}

// The match is exact and case-sensitive; `out` keeps its value when no name fits.
bool ParseSecurity(const std::string& text, NetworkSecurity& out) {
  static const std::pair<const char*, NetworkSecurity> kNames[] = {
      {"open", NetworkSecurity::Open},
      {"wep", NetworkSecurity::Wep},
      {"wpa-psk", NetworkSecurity::WpaPsk},
      {"wpa2-psk", NetworkSecurity::Wpa2Psk},
      {"wpa-wpa2-psk", NetworkSecurity::WpaWpa2Psk},
      {"wpa-eap", NetworkSecurity::WpaEap},
      {"wpa2-eap", NetworkSecurity::Wpa2Eap},
      {"wpa-wpa2-eap", NetworkSecurity::WpaWpa2Eap},
  };
  for (const auto& [name, value] : kNames) {
    if (text == name) {
      out = value;
      return true;
    }
  }
  return false;
}

// Accepts "aes" as another spelling of "ccmp". `out` is written only on success.
bool ParseCipher(const Json& v, Cipher& out) {
  if (!v.is_string()) return false;
  const std::string& text = v.get_ref<const std::string&>();
  if (text == "tkip")
    out = Cipher::Tkip;
  else if (text == "ccmp" || text == "aes")
    out = Cipher::Ccmp;
  else
    return false;
  return true;
}

// Expects a reader without an error and a network whose security is already Wep. The key is
// required; the authentication method and the slot have defaults.
void ReadWep(FieldReader& r, ScenarioNetwork& net, std::string& error) {
  std::string auth = "both";
  r.Text("wep_auth", auth, 16);
  if (r.ok()) {
    if (auth == "open")
      net.wepAuth = WepAuth::Open;
    else if (auth == "shared")
      net.wepAuth = WepAuth::Shared;
    else if (auth == "both")
      net.wepAuth = WepAuth::Both;
    else
      r.Fail("wep_auth", "must be \"open\", \"shared\" or \"both\"");
  }
  // The file counts slots from 1 and the network from 0: "wep_key_index": 3 is stored as 2, and an
  // absent field gives slot 0.
  int slot = 1;
  r.Int("wep_key_index", 1, 4, slot);
  net.wepKeyIndex = slot - 1;
  const Json* key = r.Object("wep_key");
  // Tested before the null check so that a wep_key of the wrong type keeps its own message and is
  // not reported as missing.
  if (!r.ok()) return;
  if (!key) return r.Fail("wep_key", "is required for a WEP network");
  FieldReader k(*key, r.Name("wep_key"), error);
  k.RejectUnknown({"hex", "ascii"});
  std::string hex, ascii;
  k.Text("hex", hex, 26);
  k.Text("ascii", ascii, 13);
  if (k.ok()) {
    // The two sides are equal when both fields are present and when neither is; either way there
    // is no single key to take.
    if (k.Has("hex") == k.Has("ascii")) {
      k.Fail("", "give exactly one of \"hex\" and \"ascii\"");
    } else if (k.Has("ascii")) {
      // WEP secrets are 40 or 104 bits long, that is 5 or 13 bytes. The assignment below also runs
      // after a failed length check, but the error makes ParseScenario discard the whole scenario.
      if (ascii.size() != 5 && ascii.size() != 13) k.Fail("ascii", "must have 5 or 13 characters");
      net.wepKey.assign(ascii.begin(), ascii.end());
    } else {
      const auto bytes = platform::ParseHexBytes(hex);
      // Two digits make a byte, so 10 or 26 digits give 5 or 13 bytes. The length is judged before
      // the digits, so a short text with a bad character is reported for its length.
      if (hex.size() != 10 && hex.size() != 26) {
        k.Fail("hex", "must have 10 or 26 hex digits");
      } else if (!bytes) {
        k.Fail("hex", "must hold hex digits only");
      } else {
        net.wepKey = *bytes;
      }
    }
  }
}

// Reads the cipher list, then the group cipher, then the credentials. The order matters because
// the group default is worked out from the finished pairwise list.
void ReadWpa(FieldReader& r, ScenarioNetwork& net, std::string& error) {
  if (const Json* ciphers = r.Array("ciphers")) {
    for (const Json& c : *ciphers) {
      Cipher cipher;
      if (!ParseCipher(c, cipher)) return r.Fail("ciphers", "entries must be \"tkip\" or \"ccmp\"");
      net.pairwise.push_back(cipher);
    }
  }
  if (!r.ok()) return;
  // Without a list, a network with the RSN element alone gets CCMP; WPA and mixed ones get TKIP.
  // So "wpa2-psk" yields {Ccmp}, while "wpa-wpa2-psk" yields {Tkip}. An empty list in the file is
  // treated like an absent one.
  if (net.pairwise.empty())
    net.pairwise.push_back(net.UsesRsnElement() && !net.UsesWpaElement() ? Cipher::Ccmp : Cipher::Tkip);
  if (net.pairwise.size() > 4) return r.Fail("ciphers", "at most four suites");
  // The group cipher defaults to the weakest pairwise one, as mixed networks do.
  net.group = Cipher::Ccmp;
  // One TKIP entry is enough: {Ccmp, Tkip} gives Tkip, {Ccmp} keeps Ccmp.
  for (Cipher c : net.pairwise) {
    if (c == Cipher::Tkip) net.group = Cipher::Tkip;
  }
  if (r.Has("group")) {
    std::string group;
    r.Text("group", group, 8);
    // The text is wrapped in a Json value again so that ParseCipher can judge it like a list
    // entry. On a mismatch the group keeps its default, but the error rejects the scenario anyway.
    if (r.ok() && !ParseCipher(Json(group), net.group)) r.Fail("group", "must be \"tkip\" or \"ccmp\"");
  }
  if (!r.ok()) return;
  if (net.UsesPsk()) {
    r.Text("passphrase", net.passphrase, 64);
    if (!r.ok()) return;
    // Up to 63 characters are a passphrase; 64 hex digits are the 256-bit key itself. An absent
    // passphrase is empty and fails here too, so it needs no separate "is required" check.
    const bool valid = (net.passphrase.size() >= 8 && net.passphrase.size() <= 63) ||
                       (net.passphrase.size() == 64 && platform::IsHexText(net.passphrase));
    if (!valid) r.Fail("passphrase", "must have 8-63 characters or 64 hex digits");
    if (r.Has("eap")) r.Fail("eap", "belongs to 802.1X networks only");
  } else {
    const Json* eap = r.Object("eap");
    // Separates an eap field of the wrong type, already reported, from an absent one, which the
    // next line reports.
    if (!r.ok()) return;
    if (!eap) return r.Fail("eap", "is required for an 802.1X network");
    if (r.Has("passphrase")) return r.Fail("passphrase", "belongs to pre-shared key networks only");
    FieldReader e(*eap, r.Name("eap"), error);
    e.RejectUnknown({"method", "inner", "identity", "password", "tunnel_identity", "tunnel_password"});
    // The method and inner names are bounded in length but not compared with a list; the outer
    // method merely has to be non-empty.
    e.Text("method", net.eap.method, 16);
    e.Text("inner", net.eap.innerMethod, 16);
    e.Text("identity", net.eap.identity, 255);
    e.Text("password", net.eap.password, 255);
    e.Text("tunnel_identity", net.eap.tunnelIdentity, 255);
    e.Text("tunnel_password", net.eap.tunnelPassword, 255);
    if (e.ok() && net.eap.method.empty()) e.Fail("method", "is required");
  }
}

// Fills `net` as far as it gets. After a problem the content is incomplete, and the caller must
// look at `error` before using it.
void ReadNetwork(const Json& object, std::size_t index, ScenarioNetwork& net, std::string& error) {
  const std::string path = "networks[" + std::to_string(index) + "]";
  if (!object.is_object()) {
    error = path + ": must be an object";
    return;
  }
  FieldReader r(object, path, error);
  r.RejectUnknown({"ssid", "bssid", "mode", "hidden", "channel", "signal", "rate_mbps", "beacon_interval", "ip",
                   "security", "wep_auth", "wep_key_index", "wep_key", "ciphers", "group", "passphrase", "eap"});
  // Needed apart from Text, which accepts an absent field silently. An ssid that is present but
  // empty is allowed.
  if (!r.Has("ssid")) r.Fail("ssid", "is required");
  r.Text("ssid", net.ssid, 32);
  r.Mac("bssid", net.bssid, true);
  std::string mode = "infrastructure";
  r.Text("mode", mode, 16);
  if (r.ok()) {
    if (mode == "adhoc")
      net.adHoc = true;
    else if (mode != "infrastructure")
      r.Fail("mode", "must be \"infrastructure\" or \"adhoc\"");
  }
  r.Bool("hidden", net.hidden);
  r.Int("channel", 1, 161, net.channel);
  // The range above still contains numbers that are not in the channel table; for those the lookup
  // returns 0 kHz.
  if (r.ok() && FrequencyKhzOfChannel(net.channel) == 0)
    r.Fail("channel", std::to_string(net.channel) + " is not a channel");
  r.Int("signal", -120, -10, net.signalDbm);
  r.Int("rate_mbps", 1, 54, net.rateMbps);
  r.Int("beacon_interval", 1, 65535, net.beaconInterval);
  if (r.Has("ip")) {
    std::string ip;
    r.Text("ip", ip, 15);
    unsigned a, b, c, d;
    char extra;
    if (r.ok() && (std::sscanf(ip.c_str(), "%u.%u.%u.%u%c", &a, &b, &c, &d, &extra) != 4 || a > 255 || b > 255 ||
                   c > 255 || d > 255)) {
      r.Fail("ip", "must be a dotted IPv4 address");
    }
    // Also keeps a to d from being read when an earlier field failed and sscanf never ran.
    if (r.ok())
      net.apIpAddress = {static_cast<std::uint8_t>(a), static_cast<std::uint8_t>(b), static_cast<std::uint8_t>(c),
                         static_cast<std::uint8_t>(d)};
  }
  std::string security = "open";
  r.Text("security", security, 16);
  if (r.ok() && !ParseSecurity(security, net.security)) {
    r.Fail("security", "unknown kind \"" + security + "\"");
  }
  // After a failure net.security may still hold its default, and the checks below would then judge
  // the fields against the wrong kind.
  if (!r.ok()) return;
  const bool wep = net.security == NetworkSecurity::Wep;
  if (!wep && (r.Has("wep_key") || r.Has("wep_auth") || r.Has("wep_key_index"))) {
    return r.Fail("wep_key", "belongs to WEP networks only");
  }
  if (!net.IsWpaFamily() && (r.Has("ciphers") || r.Has("group") || r.Has("passphrase") || r.Has("eap"))) {
    // Names the field that is present, preferring passphrase, then eap; a stray "group" is
    // reported under "ciphers".
    return r.Fail(r.Has("passphrase") ? "passphrase"
                  : r.Has("eap")      ? "eap"
                                      : "ciphers",
                  "belongs to WPA networks only");
  }
  if (wep) ReadWep(r, net, error);
  if (net.IsWpaFamily()) {
    // Tested before ReadWpa, so an ad hoc WPA network is told about its security kind and not
    // about a missing passphrase.
    if (net.adHoc) return r.Fail("security", "ad hoc cells may be open or WEP only");
    ReadWpa(r, net, error);
  }
}

// Every field is optional; what the file leaves out keeps the default from ScenarioCard.
void ReadCard(const Json& object, ScenarioCard& card, std::string& error) {
  FieldReader r(object, "card", error);
  r.RejectUnknown({"mac", "bus", "region", "region_fixed", "supports_11a", "driver_version", "eeprom_version",
                   "hardware_radio", "internal_error", "driver_key", "instance_id", "seed", "noise"});
  r.Mac("mac", card.mac, false);
  std::string bus = "pci";
  r.Text("bus", bus, 8);
  if (r.ok()) {
    if (bus == "usb")
      card.usb = true;
    else if (bus != "pci")
      r.Fail("bus", "must be \"pci\" or \"usb\"");
  }
  r.Int("region", 0, 7, card.region);
  r.Bool("region_fixed", card.regionFixed);
  r.Bool("supports_11a", card.supports11a);
  r.Int("driver_version", 0, 0xFFFF, card.driverVersion);
  if (const Json* eeprom = r.Array("eeprom_version")) {
    // The size is tested first so that the two indexes exist. is_number_unsigned turns away
    // negative and fractional entries.
    if (eeprom->size() != 2 || !(*eeprom)[0].is_number_unsigned() || !(*eeprom)[1].is_number_unsigned() ||
        (*eeprom)[0].get<unsigned>() > 255 || (*eeprom)[1].get<unsigned>() > 255) {
      r.Fail("eeprom_version", "must be [major, minor], each 0-255");
    } else {
      card.eepromVersion = {static_cast<std::uint8_t>((*eeprom)[0].get<unsigned>()),
                            static_cast<std::uint8_t>((*eeprom)[1].get<unsigned>())};
    }
  }
  r.Bool("hardware_radio", card.hardwareRadioOn);
  r.Int("internal_error", 0, 0xFFFFFFFFLL, card.internalError);
  if (r.Has("driver_key")) {
    // Read directly because two types are accepted. This runs even after an earlier failure, where
    // Fail keeps the first message.
    const Json& v = object.at("driver_key");
    if (v.is_number_integer() && v.get<long long>() >= 0 && v.get<long long>() <= 9999) {
      char text[8];
      // Pads to four digits, so 7 becomes "0007"; the bound of 9999 keeps the text within the
      // buffer.
      std::snprintf(text, sizeof text, "%04lld", v.get<long long>());
      card.driverKeyIndex = text;
    } else if (v.is_string() && v.get_ref<const std::string&>().size() == 4 &&
               std::all_of(v.get_ref<const std::string&>().begin(), v.get_ref<const std::string&>().end(),
                           [](char c) { return c >= '0' && c <= '9'; })) {
      card.driverKeyIndex = v.get<std::string>();
    } else {
      r.Fail("driver_key", "must be four digits (\"0007\") or a number 0-9999");
    }
  }
  r.Text("instance_id", card.instanceId, 38);
  // Runs for an absent field too, so the built-in default must itself be a GUID in braces.
  if (r.ok() && !IsGuidInBraces(card.instanceId)) r.Fail("instance_id", "must be a GUID in braces");
  r.Int("seed", 0, 0xFFFFFFFFLL, card.seed);
  r.Int("noise", -120, -40, card.noiseDbm);
}

}  // namespace

// The mixed kinds count here and in UsesRsnElement, so pure RSN has to be asked for as "RSN and
// not WPA", as ReadWpa does.
bool ScenarioNetwork::UsesWpaElement() const {
  return security == NetworkSecurity::WpaPsk || security == NetworkSecurity::WpaWpa2Psk ||
         security == NetworkSecurity::WpaEap || security == NetworkSecurity::WpaWpa2Eap;
}

bool ScenarioNetwork::UsesRsnElement() const {
  return security == NetworkSecurity::Wpa2Psk || security == NetworkSecurity::WpaWpa2Psk ||
         security == NetworkSecurity::Wpa2Eap || security == NetworkSecurity::WpaWpa2Eap;
}

// False for open and WEP networks as well, so it separates pre-shared keys from 802.1X only once
// IsWpaFamily() is known to hold.
bool ScenarioNetwork::UsesPsk() const {
  return security == NetworkSecurity::WpaPsk || security == NetworkSecurity::Wpa2Psk ||
         security == NetworkSecurity::WpaWpa2Psk;
}

// `out` is written only on success; after a failure the caller still has its old scenario.
bool ParseScenario(std::string_view jsonText, Scenario& out, std::string& error) {
  // The readers take text in `error` as a failure, so a message left from an earlier call would
  // turn them all off.
  error.clear();
  if (jsonText.size() > kMaxScenarioBytes) {
    error = "scenario larger than 1 MiB";
    return false;
  }
  Scenario scenario;
  try {
    // With exceptions disabled a syntax error comes back as a discarded value instead of being
    // thrown.
    const Json root = Json::parse(jsonText.begin(), jsonText.end(), nullptr, /*allow_exceptions=*/false);
    if (root.is_discarded()) {
      error = "not valid JSON";
      return false;
    }
    if (!root.is_object()) {
      error = "the scenario must be a JSON object";
      return false;
    }
    FieldReader r(root, "", error);
    r.RejectUnknown({"card", "networks", "comment"});
    // The card is read before the networks, so its problems are reported first. Both are optional:
    // {} gives a default card with no networks around it.
    if (const Json* card = r.Object("card")) ReadCard(*card, scenario.card, error);
    const Json* networks = r.Array("networks");
    if (networks && networks->size() > kMaxNetworks) r.Fail("networks", "more than 256 networks");
    if (networks && error.empty()) {
      for (std::size_t i = 0; i < networks->size() && error.empty(); ++i) {
        ScenarioNetwork net;
        ReadNetwork((*networks)[i], i, net, error);
        if (!error.empty()) break;
        // BSSIDs must be unique: SimCard keys its signal overrides by BSSID, so two networks with
        // the same one would share a pinned level.
        for (std::size_t j = 0; j < scenario.networks.size(); ++j) {
          if (scenario.networks[j].bssid == net.bssid) {
            error = "networks[" + std::to_string(i) + "].bssid: the same as networks[" + std::to_string(j) + "]";
          }
        }
        scenario.networks.push_back(std::move(net));
      }
    }
  } catch (const std::exception& e) {
    // Type errors inside the JSON library; the checks above should prevent them.
    error = std::string("bad scenario: ") + e.what();
  }
  if (!error.empty()) return false;
  out = std::move(scenario);
  return true;
}

bool LoadScenarioFile(const std::filesystem::path& file, Scenario& out, std::string& error) {
  // Binary mode hands the bytes over without line-end translation.
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    error = file.string() + ": cannot be read";
    return false;
  }
  std::string text;
  char buffer[4096];
  // The last block is usually short, which makes read() fail although gcount() has bytes. A file
  // of 5000 bytes gives 4096, then 904 through the second condition, and the next round ends the
  // loop.
  while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
    text.append(buffer, static_cast<std::size_t>(in.gcount()));
    // Checked while reading, so a huge file is given up at most one buffer past the limit.
    if (text.size() > kMaxScenarioBytes) {
      error = file.string() + ": larger than 1 MiB";
      return false;
    }
  }
  if (!ParseScenario(text, out, error)) {
    error = file.string() + ": " + error;
    return false;
  }
  return true;
}

// The third character decides which separator is expected, and the other one must not occur
// anywhere. Length and digits are left to ParseMacText.
std::optional<MacAddress> ParseMacAddress(std::string_view text) {
  // One separator throughout: "02-54:53..." is more likely a typo than an address.
  const bool mixed = text.size() > 2 && text.find(text[2] == '-' ? ':' : '-') != std::string_view::npos;
  return mixed ? std::nullopt : platform::ParseMacText(text);
}

std::string FormatMacAddress(const MacAddress& mac) {
  return platform::MacText(mac);
}

std::uint32_t FrequencyKhzOfChannel(int channel) {
  // A negative number would turn into a huge unsigned channel in the cast below. The 0 returned
  // doubles as "no such channel", which ReadNetwork relies on.
  if (channel < 0) return 0;
  return driver::FrequencyOfChannel(static_cast<std::uint32_t>(channel)).value_or(0);
}

std::optional<int> ChannelOfFrequencyKhz(std::uint32_t khz) {
  const auto channel = driver::ChannelOfFrequency(khz);
  if (!channel) return std::nullopt;
  return static_cast<int>(*channel);
}

}  // namespace tessaly::sim
