#include "card/port_authorization.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <algorithm>
#include <cctype>
#include <functional>

#include "card/sim_card.h"
#include "security/key_rules.h"

namespace tessaly::sim {
namespace {

constexpr std::size_t kPmkSize = 32;
constexpr std::size_t kMaxFieldBytes = 255;

// Inner method numbers as the profile stores them (TunnelProtocol).
constexpr int kInnerTtlsChap = 0, kInnerTtlsMd5 = 1, kInnerTtlsMschap = 2, kInnerMschapV2 = 3, kInnerTtlsPap = 4;
constexpr int kInnerPeapTls = 5, kInnerPeapGtc = 6;

std::string Lower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
  return out;
}

std::string HexOf(const std::uint8_t* data, std::size_t size) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(size * 2);
  for (std::size_t i = 0; i < size; ++i) {
    out.push_back(kDigits[data[i] >> 4]);
    out.push_back(kDigits[data[i] & 0x0F]);
  }
  return out;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// "-" is empty; otherwise an even number of hex digits, at most `maxBytes`.
bool ParseHexField(std::string_view text, std::size_t maxBytes, std::vector<std::uint8_t>& out) {
  out.clear();
  if (text == "-") return true;
  if (text.empty() || text.size() % 2 != 0 || text.size() / 2 > maxBytes) return false;
  for (std::size_t i = 0; i < text.size(); i += 2) {
    const int high = HexValue(text[i]);
    const int low = HexValue(text[i + 1]);
    if (high < 0 || low < 0) return false;
    out.push_back(static_cast<std::uint8_t>(high * 16 + low));
  }
  return true;
}

// Identities go as text with everything outside a small safe set written
// %XX, so spaces and control characters cannot split the line.
bool IsSafeChar(unsigned char c) {
  return std::isalnum(c) != 0 || c == '.' || c == '_' || c == '@' || c == '+' || c == '-';
}

std::string PercentFieldOf(std::string_view text) {
  if (text.empty()) return "-";
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : text) {
    if (IsSafeChar(c) && !(text.size() == 1 && c == '-')) {
      out.push_back(static_cast<char>(c));
    } else {
      out.push_back('%');
      out.push_back(kDigits[c >> 4]);
      out.push_back(kDigits[c & 0x0F]);
    }
  }
  return out;
}

bool ParsePercentField(std::string_view text, std::string& out) {
  out.clear();
  if (text == "-") return true;
  if (text.empty() || text.size() > kMaxFieldBytes * 3) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == '%') {
      if (i + 2 >= text.size()) return false;
      const int high = HexValue(text[i + 1]);
      const int low = HexValue(text[i + 2]);
      if (high < 0 || low < 0) return false;
      out.push_back(static_cast<char>(high * 16 + low));
      i += 2;
    } else if (IsSafeChar(c)) {
      out.push_back(static_cast<char>(c));
    } else {
      return false;
    }
  }
  return out.size() <= kMaxFieldBytes;
}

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

PortMethod MethodOfName(std::string_view name) {
  const std::string lower = Lower(name);
  for (PortMethod m : {PortMethod::Peap, PortMethod::Ttls, PortMethod::Tls, PortMethod::Md5, PortMethod::Leap}) {
    if (lower == MethodName(m)) return m;
  }
  return PortMethod::None;
}

// The scenario names inner methods; the profile numbers them. -1: not named
// or unknown, so not checked.
int InnerNumberOf(PortMethod method, std::string_view name) {
  const std::string lower = Lower(name);
  if (lower == "mschapv2" || lower == "ms-chap-v2" || lower == "eap-mschapv2") return kInnerMschapV2;
  if (method == PortMethod::Peap) {
    if (lower == "tls" || lower == "eap-tls") return kInnerPeapTls;
    if (lower == "gtc" || lower == "token") return kInnerPeapGtc;
  }
  if (method == PortMethod::Ttls) {
    if (lower == "chap") return kInnerTtlsChap;
    if (lower == "md5" || lower == "eap-md5") return kInnerTtlsMd5;
    if (lower == "mschap" || lower == "ms-chap") return kInnerTtlsMschap;
    if (lower == "pap") return kInnerTtlsPap;
  }
  return -1;
}

bool SameDigest(const Sha256Digest& a, const Sha256Digest& b) {
  return CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

std::optional<std::array<std::uint8_t, kPmkSize>> ExpectedPmk(const ScenarioNetwork& network) {
  if (network.passphrase.size() == 64) {
    const auto bytes = security::DecodeHexBytes(network.passphrase, kPmkSize);
    std::array<std::uint8_t, kPmkSize> pmk{};
    std::copy_n(bytes.begin(), kPmkSize, pmk.begin());
    return pmk;
  }
  return security::DerivePassphraseKey(network.passphrase, network.ssid);
}

PortJudgement Verdict(PortVerdict verdict) {
  return {verdict, {}};
}
PortJudgement Needs(std::string what) {
  return {PortVerdict::NeedsCredentials, std::move(what)};
}

std::string NeedsFor(const ScenarioNetwork& network) {
  const PortMethod method = MethodOfName(network.eap.method);
  switch (method) {
    case PortMethod::Peap:
      return InnerNumberOf(method, network.eap.innerMethod) == kInnerPeapGtc ? "peap-token" : "peap";
    case PortMethod::Ttls:
      return "ttls";
    case PortMethod::Tls:
      return "tls";
    case PortMethod::Md5:
      return "md5";
    default:
      return "identity";
  }
}

// Checks a user name and password pair against the expected ones.
PortJudgement CheckUserAndPassword(const PortCredentials& given, const std::string& user, const std::string& password,
                                   const std::string& needs) {
  if (given.user.empty() && !user.empty()) return Needs(needs);
  if (given.user != user) return Verdict(PortVerdict::IdentityRejected);
  if (!given.passwordDigest) return Needs(needs);
  if (!SameDigest(*given.passwordDigest, PasswordDigest(password))) return Verdict(PortVerdict::PasswordRejected);
  return Verdict(PortVerdict::Accepted);
}

}  // namespace

Sha256Digest PasswordDigest(std::string_view password) {
  Sha256Digest digest{};
  unsigned int size = 0;
  EVP_Digest(password.data(), password.size(), digest.data(), &size, EVP_sha256(), nullptr);
  return digest;
}

std::string EncodePortCredentials(const PortCredentials& c) {
  if (c.method == PortMethod::Psk) return "psk " + HexOf(c.pmk.data(), c.pmk.size());
  std::string line = std::string("eap ") + MethodName(c.method) + " " + std::to_string(c.innerMethod) + " " +
                     PercentFieldOf(c.identity) + " " + PercentFieldOf(c.user) + " ";
  line += c.passwordDigest ? HexOf(c.passwordDigest->data(), c.passwordDigest->size()) : "-";
  line += " ";
  const std::size_t printBytes = std::min(c.clientThumbprint.size(), kMaxSentThumbprintBytes);
  line += printBytes == 0 ? "-" : HexOf(c.clientThumbprint.data(), printBytes);
  return line;
}

std::string PortStatusLine(const std::optional<PortCredentials>& credentials) {
  std::string line = "auth status";
  if (credentials && credentials->method != PortMethod::None) line += " " + EncodePortCredentials(*credentials);
  return line;
}

bool ParsePortCredentials(const std::vector<std::string>& words, PortCredentials& out, std::string& error) {
  PortCredentials parsed;
  std::vector<std::uint8_t> bytes;
  auto fail = [&error](const char* why) {
    error = why;
    return false;
  };
  if (words.size() == 2 && words[0] == "psk") {
    if (words[1].size() != kPmkSize * 2 || !ParseHexField(words[1], kPmkSize, bytes)) {
      return fail("psk wants 64 hex digits");
    }
    parsed.method = PortMethod::Psk;
    std::copy_n(bytes.begin(), kPmkSize, parsed.pmk.begin());
    out = std::move(parsed);
    return true;
  }
  if (words.size() != 7 || words[0] != "eap") {
    return fail("usage: auth status [psk <pmk> | eap <method> <inner> <identity> <user> <digest> <thumbprint>]");
  }
  parsed.method = MethodOfName(words[1]);
  if (parsed.method == PortMethod::None) return fail("unknown method");
  const auto isDigit = [](unsigned char c) { return std::isdigit(c) != 0; };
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
  if (!ParseHexField(words[6], kMaxSentThumbprintBytes, parsed.clientThumbprint)) {
    return fail("bad thumbprint field");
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
  }
  return "idle";
}

std::optional<PortJudgement> ParseJudgement(std::string_view reply) {
  while (!reply.empty() && (reply.back() == '\n' || reply.back() == '\r')) reply.remove_suffix(1);
  for (PortVerdict v : {PortVerdict::Idle, PortVerdict::Associating, PortVerdict::Accepted,
                        PortVerdict::IdentityRejected, PortVerdict::PasswordRejected}) {
    if (reply == FormatJudgement(Verdict(v))) return Verdict(v);
  }
  constexpr std::string_view kNeeds = "needs ";
  if (reply.substr(0, kNeeds.size()) == kNeeds && reply.size() > kNeeds.size()) {
    return Needs(std::string(reply.substr(kNeeds.size())));
  }
  return std::nullopt;
}

PortJudgement JudgePort(const ScenarioNetwork& network, const std::optional<PortCredentials>& credentials) {
  if (network.UsesPsk()) {
    // The four-way handshake only works with the same pairwise master key.
    if (!credentials) return Verdict(PortVerdict::Associating);
    if (credentials->method != PortMethod::Psk) return Verdict(PortVerdict::PasswordRejected);
    const auto expected = ExpectedPmk(network);
    if (!expected || CRYPTO_memcmp(expected->data(), credentials->pmk.data(), kPmkSize) != 0) {
      return Verdict(PortVerdict::PasswordRejected);
    }
    return Verdict(PortVerdict::Accepted);
  }

  const EapCredentials& eap = network.eap;
  const PortMethod method = MethodOfName(eap.method);
  const std::string needs = NeedsFor(network);
  if (!credentials || credentials->method == PortMethod::None || credentials->method == PortMethod::Psk) {
    return Needs(needs);
  }
  const PortCredentials& given = *credentials;
  const bool tunnelled = method == PortMethod::Peap || method == PortMethod::Ttls;
  const std::string& innerUser = tunnelled && !eap.tunnelIdentity.empty() ? eap.tunnelIdentity : eap.identity;
  const std::string& innerPassword = tunnelled && !eap.tunnelPassword.empty() ? eap.tunnelPassword : eap.password;

  if (given.method == PortMethod::Leap) {
    // An answer to an identity request: user name and password only.
    return CheckUserAndPassword(given, innerUser, innerPassword, "identity");
  }
  if (given.method != method) return Verdict(PortVerdict::IdentityRejected);

  switch (method) {
    case PortMethod::Md5:
      return CheckUserAndPassword(given, eap.identity, eap.password, needs);
    case PortMethod::Tls:
      if (!eap.identity.empty() && given.identity.empty()) return Needs("identity");
      if (!eap.identity.empty() && given.identity != eap.identity) return Verdict(PortVerdict::IdentityRejected);
      return given.clientThumbprint.empty() ? Needs(needs) : Verdict(PortVerdict::Accepted);
    case PortMethod::Peap:
    case PortMethod::Ttls: {
      if (!eap.identity.empty() && given.identity.empty()) return Needs("identity");
      if (!eap.identity.empty() && given.identity != eap.identity) return Verdict(PortVerdict::IdentityRejected);
      const int inner = InnerNumberOf(method, eap.innerMethod);
      if (inner >= 0 && given.innerMethod != inner) return Verdict(PortVerdict::PasswordRejected);
      return CheckUserAndPassword(given, innerUser, innerPassword, needs);
    }
    default:
      return Verdict(PortVerdict::IdentityRejected);
  }
}

// Defined with the handshake, which is its only user. The judgement runs
// under the card's lock, so the port that opens is the one that was judged.
bool SimCard::WithSupplicantPort(const std::function<bool(const ScenarioNetwork&, bool authorized)>& judge) {
  std::lock_guard<std::mutex> lock(mutex_);
  Sync();
  const auto networkAt = [this](int index) -> const ScenarioNetwork* {
    if (index < 0 || static_cast<std::size_t>(index) >= scenario_.networks.size()) return nullptr;
    return &scenario_.networks[static_cast<std::size_t>(index)];
  };
  if (state_.link.up) {
    const ScenarioNetwork* linked = networkAt(state_.link.network);
    if (linked == nullptr || !linked->IsWpaFamily()) return false;
    judge(*linked, true);
    return true;
  }
  const ScenarioNetwork* waiting = networkAt(state_.awaitingPort);
  if (waiting == nullptr) return false;
  if (judge(*waiting, false) && RadioOn()) {
    // As AuthorizePort: the link comes up on the network that was judged.
    BringUp(state_.awaitingPort, true, state_.joinedSsid);  // set to the waiting network by the join
    if (!waiting->UsesPsk()) state_.extraInfo = kInfoEapSucceeded;
  }
  return true;
}

ControlReply ExecutePortCommand(const std::vector<std::string>& words, SimCard& card) {
  ControlReply reply;
  if (words.size() < 2 || words[0] != "auth" || words[1] != "status") {
    reply.message = "usage: auth status [credentials]";
    return reply;
  }
  std::optional<PortCredentials> credentials;
  if (words.size() > 2) {
    PortCredentials parsed;
    std::string error;
    // The message names the fault only; the line itself holds secrets.
    if (!ParsePortCredentials({words.begin() + 2, words.end()}, parsed, error)) {
      reply.message = error;
      return reply;
    }
    credentials = std::move(parsed);
  }
  PortJudgement judgement = Verdict(credentials ? PortVerdict::Associating : PortVerdict::Idle);
  card.WithSupplicantPort([&](const ScenarioNetwork& network, bool) {
    judgement = JudgePort(network, credentials);
    return judgement.verdict == PortVerdict::Accepted;
  });
  reply.ok = true;
  reply.lines.push_back(FormatJudgement(judgement));
  return reply;
}

}  // namespace tessaly::sim
