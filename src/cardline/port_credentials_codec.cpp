/*
 * Writes port credentials as one line of space-separated words and reads them back, and does the
 * same for the verdict that answers them. EncodePortCredentials and ParsePortCredentials mirror
 * each other: a word's position gives its meaning, so an empty field is still written as "-", and
 * a change to one side needs the same change to the other. The optional parts sit at the end,
 * which lets the parser tell from the word count what is there. The two hash helpers produce the
 * values that travel in place of a password. No state is kept between calls.
 */
#include "cardline/port_credentials_codec.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <span>

#include "platform/ascii_case.h"
#include "platform/crypto_library.h"
#include "platform/hex_text.h"

namespace tessaly::cardline {
namespace {

constexpr std::size_t kPmkSize = 32;
constexpr std::size_t kMaxFieldBytes = 255;
constexpr std::string_view kAnyTrustedRoot = "any";
constexpr std::string_view kExactRule = "exact";
constexpr std::string_view kSuffixRule = "suffix";
// Seven words make the shortest eap line: eap, method, inner, identity, user, digest and
// thumbprint. The NT hash is the eighth; ca, root, server name and rule bring it to twelve.
constexpr std::size_t kWordsWithHash = 8;
constexpr std::size_t kWordsWithServerCheck = 12;

// "-" is empty; otherwise an even number of hex digits, at most `maxBytes`.
bool ParseHexField(std::string_view text, std::size_t maxBytes, std::vector<std::uint8_t>& out) {
  out.clear();
  if (text == "-") return true;
  // The limit is checked before decoding: with maxBytes 32, 66 digits are refused. Shorter fields
  // pass, so a caller that needs an exact size must check the length itself.
  if (text.empty() || text.size() / 2 > maxBytes) return false;
  auto bytes = platform::ParseHexBytes(text);
  if (!bytes) return false;
  out = std::move(*bytes);
  return true;
}

// Identities go as text with everything outside a small safe set written
// %XX, so spaces and control characters cannot split the line.
bool IsSafeChar(unsigned char c) {
  return std::isalnum(c) != 0 || c == '.' || c == '_' || c == '@' || c == '+' || c == '-';
}

std::string PercentFieldOf(std::string_view text) {
  if (text.empty()) return "-";
  std::string out;
  for (unsigned char c : text) {
    // A text that is just "-" would read back as empty, so it is escaped to "%2D", while "a-b"
    // keeps its dash. '%' is outside the safe set, so a literal one is escaped too and cannot be
    // mistaken for the start of an escape.
    if (IsSafeChar(c) && !(text.size() == 1 && c == '-')) {
      out.push_back(static_cast<char>(c));
    } else {
      out.push_back('%');
      out.push_back(platform::UpperHexDigit(c >> 4));
      out.push_back(platform::UpperHexDigit(c));
    }
  }
  return out;
}

bool ParsePercentField(std::string_view text, std::string& out) {
  out.clear();
  if (text == "-") return true;
  // The worst case is every byte escaped: 255 bytes become 765 characters.
  if (text.empty() || text.size() > kMaxFieldBytes * 3) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == '%') {
      // Both digits must be present: in "a%4" the '%' is at 1, and 1 + 2 reaches the size 3, so
      // the field is refused.
      if (i + 2 >= text.size()) return false;
      const auto byte = platform::ParseHexBytes(text.substr(i + 1, 2));
      if (!byte) return false;
      out.push_back(static_cast<char>((*byte)[0]));
      // Skips the two digits; the loop's own increment steps past the '%'.
      i += 2;
    } else if (IsSafeChar(c)) {
      out.push_back(static_cast<char>(c));
    } else {
      return false;
    }
  }
  // The first limit counted characters, this one counts decoded bytes: 300 plain letters pass
  // there and fail here.
  return out.size() <= kMaxFieldBytes;
}

// PortMethodOfName compares against these same names, so a name changed here changes what is
// written and what is read together.
const char* MethodName(PortMethod method) {
  switch (method) {
    case PortMethod::Peap:
      return "peap";
    case PortMethod::Ttls:
      return "ttls";
    case PortMethod::Tls:
      return "tls";
    case PortMethod::Md5:
      return "md5";
    case PortMethod::Leap:
      return "leap";
    case PortMethod::Psk:
      return "psk";
    case PortMethod::None:
      break;
  }
  return "none";
}

}  // namespace

PortMethod PortMethodOfName(std::string_view name) {
  // Psk is left out because a pairwise key has its own two-word form; a line starting "eap psk"
  // therefore ends as an unknown method.
  for (PortMethod m : {PortMethod::Peap, PortMethod::Ttls, PortMethod::Tls, PortMethod::Md5, PortMethod::Leap}) {
    if (platform::EqualsIgnoringCase(name, MethodName(m))) return m;
  }
  return PortMethod::None;
}

std::optional<Sha256Digest> PasswordDigest(std::string_view password) {
  const platform::CryptoCalls* crypto = platform::Crypto();
  if (crypto == nullptr) return std::nullopt;
  Sha256Digest digest{};
  unsigned int size = 0;
  // EVP_Digest returns 1 on success; the size must also fill the array exactly, or the digest is
  // dropped.
  if (crypto->EVP_Digest(password.data(), password.size(), digest.data(), &size, crypto->EVP_sha256(), nullptr) != 1 ||
      size != digest.size()) {
    return std::nullopt;
  }
  return digest;
}

std::optional<NtHash> NtPasswordHash(std::string_view password) {
  const platform::CryptoCalls* crypto = platform::Crypto();
  if (crypto == nullptr) return std::nullopt;
  std::vector<std::uint8_t> wide;
  // Reserving the full size up front keeps the vector from reallocating, which would leave copies
  // of the password in freed memory that the wipe below does not reach. "ab" becomes the bytes 61
  // 00 62 00.
  wide.reserve(password.size() * 2);
  for (unsigned char c : password) {
    wide.push_back(c);
    wide.push_back(0);
  }
  NtHash hash{};
  // MD4 lives in OpenSSL's legacy corner; the low-level call needs no provider.
  const bool hashed = crypto->MD4(wide.data(), wide.size(), hash.data()) != nullptr;
  ::explicit_bzero(wide.data(), wide.size());
  if (!hashed) return std::nullopt;
  return hash;
}

// A method of None comes out as "eap none ...", which the parser refuses, so a caller has to
// filter it first, as PortStatusLine does.
std::string EncodePortCredentials(const PortCredentials& c) {
  if (c.method == PortMethod::Psk) return "psk " + platform::LowerHex(c.pmk);
  std::string line = std::string("eap ") + MethodName(c.method) + " " + std::to_string(c.innerMethod) + " " +
                     PercentFieldOf(c.identity) + " " + PercentFieldOf(c.user) + " ";
  line += c.passwordDigest ? platform::LowerHex(*c.passwordDigest) : "-";
  line += " ";
  // Cut to the limit the parser enforces: a 20-byte thumbprint goes whole as 40 digits, a 40-byte
  // one as the 64 digits of its first 32 bytes.
  const std::size_t printBytes = std::min(c.clientThumbprint.size(), kMaxSentThumbprintBytes);
  line += printBytes == 0 ? "-" : platform::LowerHex(std::span(c.clientThumbprint).first(printBytes));
  // A server check without a hash still writes "-" in the hash's place; otherwise "ca" would move
  // into the eighth word and the count would be 11, which the parser refuses.
  if (c.ntPasswordHash || c.serverCheck) {
    line += " ";
    line += c.ntPasswordHash ? platform::LowerHex(*c.ntPasswordHash) : "-";
  }
  if (c.serverCheck) {
    const ServerCheck& check = *c.serverCheck;
    const std::size_t rootBytes = std::min(check.rootThumbprint.size(), kMaxSentThumbprintBytes);
    line += " ca ";
    line += rootBytes == 0 ? std::string(kAnyTrustedRoot)
                           : platform::LowerHex(std::span(check.rootThumbprint).first(rootBytes));
    line += " " + PercentFieldOf(check.serverName) + " ";
    line += check.nameRule == ServerNameRule::DomainSuffix ? kSuffixRule : kExactRule;
  }
  return line;
}

std::string PortStatusLine(const std::optional<PortCredentials>& credentials) {
  std::string line = "auth status";
  // Without usable credentials the line is the bare "auth status".
  if (credentials && credentials->method != PortMethod::None) line += " " + EncodePortCredentials(*credentials);
  return line;
}

// Takes the words after "auth status". Everything is collected in a local and moved to `out` only
// at the end, so a refused line leaves `out` as it was and sets `error`.
bool ParsePortCredentials(const std::vector<std::string>& words, PortCredentials& out, std::string& error) {
  PortCredentials parsed;
  std::vector<std::uint8_t> bytes;
  auto fail = [&error](const char* why) {
    error = why;
    return false;
  };
  if (words.size() == 2 && words[0] == "psk") {
    // The exact length also keeps out "-", which ParseHexField would take as empty and leave
    // copy_n below reading past the end of `bytes`.
    if (words[1].size() != kPmkSize * 2 || !ParseHexField(words[1], kPmkSize, bytes)) {
      return fail("psk wants 64 hex digits");
    }
    parsed.method = PortMethod::Psk;
    std::copy_n(bytes.begin(), kPmkSize, parsed.pmk.begin());
    out = std::move(parsed);
    return true;
  }
  const std::size_t count = words.size();
  if ((count != 7 && count != kWordsWithHash && count != kWordsWithServerCheck) || words[0] != "eap") {
    return fail(
        "usage: auth status [psk <pmk> | eap <method> <inner> <identity> <user> <digest> <thumbprint> "
        "[<nt hash> [ca <root> <server name> <rule>]]]");
  }
  parsed.method = PortMethodOfName(words[1]);
  if (parsed.method == PortMethod::None) return fail("unknown method");
  const auto isDigit = [](unsigned char c) { return std::isdigit(c) != 0; };
  // At most three digits, so std::stoi can neither throw nor overflow; the largest value is 999. A
  // sign is refused because it is not a digit.
  if (words[2].empty() || words[2].size() > 3 || !std::all_of(words[2].begin(), words[2].end(), isDigit)) {
    return fail("inner method must be a small number");
  }
  parsed.innerMethod = std::stoi(words[2]);
  if (!ParsePercentField(words[3], parsed.identity)) return fail("bad identity field");
  if (!ParsePercentField(words[4], parsed.user)) return fail("bad user field");
  if (words[5] != "-") {
    if (words[5].size() != 64 || !ParseHexField(words[5], 32, bytes)) return fail("bad password digest");
    Sha256Digest digest{};
    std::copy_n(bytes.begin(), digest.size(), digest.begin());
    parsed.passwordDigest = digest;
  }
  // Unlike the digests, a thumbprint may have any length up to the limit; "-" leaves it empty.
  if (!ParseHexField(words[6], kMaxSentThumbprintBytes, parsed.clientThumbprint)) {
    return fail("bad thumbprint field");
  }
  // The count is tested first because a seven-word line has no words[7]. A "-" leaves the hash
  // unset, which differs from a hash of zeros.
  if (count >= kWordsWithHash && words[7] != "-") {
    NtHash hash{};
    if (words[7].size() != hash.size() * 2 || !ParseHexField(words[7], hash.size(), bytes)) {
      return fail("bad password hash");
    }
    std::copy_n(bytes.begin(), hash.size(), hash.begin());
    parsed.ntPasswordHash = hash;
  }
  if (count == kWordsWithServerCheck) {
    ServerCheck check;
    if (words[8] != "ca") return fail("expected ca");
    // "any" leaves the root thumbprint empty, which is how ServerCheck says any trusted root. "-"
    // would decode to the same empty value, so it is refused and widening the check takes the
    // explicit word.
    if (words[9] != kAnyTrustedRoot &&
        (words[9] == "-" || !ParseHexField(words[9], kMaxSentThumbprintBytes, check.rootThumbprint))) {
      return fail("bad root thumbprint field");
    }
    if (!ParsePercentField(words[10], check.serverName)) return fail("bad server name field");
    // Exact is already the default of ServerCheck, so only "suffix" has to store anything.
    if (words[11] == kSuffixRule) {
      check.nameRule = ServerNameRule::DomainSuffix;
    } else if (words[11] != kExactRule) {
      return fail("name rule must be exact or suffix");
    }
    parsed.serverCheck = std::move(check);
  }
  out = std::move(parsed);
  return true;
}

std::string FormatJudgement(const PortJudgement& judgement) {
  switch (judgement.verdict) {
    case PortVerdict::Idle:
      return "idle";
    case PortVerdict::Associating:
      return "associating";
    case PortVerdict::Accepted:
      return "accepted";
    case PortVerdict::IdentityRejected:
      return "rejected identity";
    case PortVerdict::PasswordRejected:
      return "rejected password";
    case PortVerdict::NeedsCredentials:
      return "needs " + judgement.needs;
    case PortVerdict::MethodUnusable:
      return "unusable method";
    case PortVerdict::CertificateMissing:
      return "unusable certificate";
  }
  // Reached only by a value outside the enumeration, since each named verdict returns above.
  return "idle";
}

// Line ends are stripped first, so "accepted\r\n" reads as Accepted. The rest must match in full
// and in case.
std::optional<PortJudgement> ParseJudgement(std::string_view reply) {
  while (!reply.empty() && (reply.back() == '\n' || reply.back() == '\r')) reply.remove_suffix(1);
  for (PortVerdict v :
       {PortVerdict::Idle, PortVerdict::Associating, PortVerdict::Accepted, PortVerdict::IdentityRejected,
        PortVerdict::PasswordRejected, PortVerdict::MethodUnusable, PortVerdict::CertificateMissing}) {
    // Comparing with what FormatJudgement writes keeps the reply texts in one place.
    // NeedsCredentials is missing from the list because its text varies; a new fixed verdict has
    // to be added to it.
    if (reply == FormatJudgement({v, {}})) return PortJudgement{v, {}};
  }
  constexpr std::string_view kNeeds = "needs ";
  // "needs " with nothing after it is refused; whatever does follow is kept as it stands, without
  // a check against the known words.
  if (reply.substr(0, kNeeds.size()) == kNeeds && reply.size() > kNeeds.size()) {
    return PortJudgement{PortVerdict::NeedsCredentials, std::string(reply.substr(kNeeds.size()))};
  }
  return std::nullopt;
}

}  // namespace tessaly::cardline
