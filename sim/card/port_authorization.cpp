/*
 * Decides whether a supplicant's credentials open the port of the network the card has joined, and
 * brings the link up if they do. ExecutePortCommand parses an "auth status" line,
 * WithSupplicantPort picks the network under the card's lock, and JudgePort compares the
 * credentials with the scenario's. Pre-shared-key networks are judged by the pairwise master key,
 * the others by EAP method, identity and method-specific credentials. A missing credential leads
 * to a request for it, a wrong one to a rejection.
 */
#include "card/port_authorization.h"

#include <algorithm>
#include <cctype>
#include <functional>

#include "card/sim_card.h"
#include "platform/ascii_case.h"
#include "platform/crypto_library.h"
#include "security/key_rules.h"

namespace tessaly::sim {

using namespace tessaly::cardline;

namespace {

constexpr std::size_t kPmkSize = 32;

// Inner method numbers as the profile stores them (TunnelProtocol).
constexpr int kInnerTtlsChap = 0, kInnerTtlsMd5 = 1, kInnerTtlsMschap = 2, kInnerMschapV2 = 3, kInnerTtlsPap = 4;
constexpr int kInnerPeapTls = 5, kInnerPeapGtc = 6;

// The scenario names inner methods; the profile numbers them. -1: not named
// or unknown, so not checked.
int InnerNumberOf(PortMethod method, std::string_view name) {
  const auto is = [name](std::string_view known) { return platform::EqualsIgnoringCase(name, known); };
  // MS-CHAPv2 has one number for both tunnel types, so it is tested before the method. The other
  // names count only under their own method: "gtc" gives 6 for PEAP but -1 for TTLS.
  if (is("mschapv2") || is("ms-chap-v2") || is("eap-mschapv2")) return kInnerMschapV2;
  if (method == PortMethod::Peap) {
    if (is("tls") || is("eap-tls")) return kInnerPeapTls;
    if (is("gtc") || is("token")) return kInnerPeapGtc;
  }
  if (method == PortMethod::Ttls) {
    if (is("chap")) return kInnerTtlsChap;
    if (is("md5") || is("eap-md5")) return kInnerTtlsMd5;
    if (is("mschap") || is("ms-chap")) return kInnerTtlsMschap;
    if (is("pap")) return kInnerTtlsPap;
  }
  return -1;
}

// In constant time; never the same when the crypto library is not at hand.
bool SameSecretBytes(const std::uint8_t* a, const std::uint8_t* b, std::size_t size) {
  const platform::CryptoCalls* crypto = platform::Crypto();
  return crypto != nullptr && crypto->CRYPTO_memcmp(a, b, size) == 0;
}

std::optional<std::array<std::uint8_t, kPmkSize>> ExpectedPmk(const ScenarioNetwork& network) {
  // A WPA passphrase has at most 63 characters, so 64 characters can only be the key itself,
  // written as hex: two digits for each of its 32 bytes. Anything else is turned into the key
  // together with the SSID, so the same passphrase gives different keys on different networks.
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

// Names the kind of credentials the supplicant should ask its user for. PEAP with a token inside
// has its own word because it needs a different prompt from a password; a method without a case
// asks for the identity.
std::string NeedsFor(const ScenarioNetwork& network) {
  const PortMethod method = PortMethodOfName(network.eap.method);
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
  // Missing and wrong values are told apart, user name before password. If "user1" is expected, an
  // empty name asks for credentials and "user2" is an identity rejection. If the scenario expects
  // no name, an empty one passes on to the password.
  if (given.user.empty() && !user.empty()) return Needs(needs);
  if (given.user != user) return Verdict(PortVerdict::IdentityRejected);
  if (!given.passwordDigest) return Needs(needs);
  // The supplicant sends a digest instead of the password, so the expected password is digested
  // the same way before comparing. If that digest cannot be made, the password counts as rejected.
  const auto expected = PasswordDigest(password);
  if (!expected || !SameSecretBytes(given.passwordDigest->data(), expected->data(), expected->size())) {
    return Verdict(PortVerdict::PasswordRejected);
  }
  return Verdict(PortVerdict::Accepted);
}

}  // namespace

// Compares only and changes nothing in the card; WithSupplicantPort acts on the verdict.
PortJudgement JudgePort(const ScenarioNetwork& network, const std::optional<PortCredentials>& credentials) {
  if (network.UsesPsk()) {
    // The four-way handshake only works with the same pairwise master key.
    if (!credentials) return Verdict(PortVerdict::Associating);
    // Credentials for another method cannot contain the right key, so they are treated like a
    // wrong passphrase.
    if (credentials->method != PortMethod::Psk) return Verdict(PortVerdict::PasswordRejected);
    const auto expected = ExpectedPmk(network);
    if (!expected || !SameSecretBytes(expected->data(), credentials->pmk.data(), kPmkSize)) {
      return Verdict(PortVerdict::PasswordRejected);
    }
    return Verdict(PortVerdict::Accepted);
  }

  const EapCredentials& eap = network.eap;
  const PortMethod method = PortMethodOfName(eap.method);
  const std::string needs = NeedsFor(network);
  // A pre-shared key says nothing about an EAP user, so it is treated like no credentials and the
  // supplicant is asked for the right kind.
  if (!credentials || credentials->method == PortMethod::None || credentials->method == PortMethod::Psk) {
    return Needs(needs);
  }
  const PortCredentials& given = *credentials;
  const bool tunnelled = method == PortMethod::Peap || method == PortMethod::Ttls;
  // Inside a tunnel, the scenario's tunnel identity and password apply, and each falls back on its
  // own to the outer value when empty. With identity "user1", no tunnel identity and a tunnel
  // password set, the check uses "user1" with the tunnel password.
  const std::string& innerUser = tunnelled && !eap.tunnelIdentity.empty() ? eap.tunnelIdentity : eap.identity;
  const std::string& innerPassword = tunnelled && !eap.tunnelPassword.empty() ? eap.tunnelPassword : eap.password;

  if (given.method == PortMethod::Leap) {
    // An answer to an identity request: user name and password only.
    return CheckUserAndPassword(given, innerUser, innerPassword, "identity");
  }
  // Has to come after the LEAP case, which is accepted as an answer whatever method the network
  // uses.
  if (given.method != method) return Verdict(PortVerdict::IdentityRejected);

  switch (method) {
    case PortMethod::Md5:
      return CheckUserAndPassword(given, eap.identity, eap.password, needs);
    case PortMethod::Tls:
      // An empty identity in the scenario means that the outer identity is not checked. After
      // that, a client certificate is judged only by whether a thumbprint was given; its value is
      // not compared.
      if (!eap.identity.empty() && given.identity.empty()) return Needs("identity");
      if (!eap.identity.empty() && given.identity != eap.identity) return Verdict(PortVerdict::IdentityRejected);
      return given.clientThumbprint.empty() ? Needs(needs) : Verdict(PortVerdict::Accepted);
    case PortMethod::Peap:
    case PortMethod::Ttls: {
      // Checked from the outside in: outer identity, then inner method, then the user and password
      // inside the tunnel. The first mismatch decides the verdict.
      if (!eap.identity.empty() && given.identity.empty()) return Needs("identity");
      if (!eap.identity.empty() && given.identity != eap.identity) return Verdict(PortVerdict::IdentityRejected);
      const int inner = InnerNumberOf(method, eap.innerMethod);
      // A negative number means the scenario names no known inner method, so whichever one the
      // supplicant used is allowed.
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
  // The lock is held while judge runs and std::mutex is not recursive, so judge must not call card
  // methods that take it. The result tells whether there was a network to judge, not whether its
  // port opened.
  std::lock_guard<std::mutex> lock(mutex_);
  Sync();
  const auto networkAt = [this](int index) -> const ScenarioNetwork* {
    // A negative or too large index means no network, which gives a null pointer instead of an
    // access outside the list.
    if (index < 0 || static_cast<std::size_t>(index) >= scenario_.networks.size()) return nullptr;
    return &scenario_.networks[static_cast<std::size_t>(index)];
  };
  if (state_.link.up) {
    const ScenarioNetwork* linked = networkAt(state_.link.network);
    if (linked == nullptr || !linked->IsWpaFamily()) return false;
    // The link is already up, so the answer is ignored; the call only lets the caller form its
    // verdict.
    judge(*linked, true);
    return true;
  }
  const ScenarioNetwork* waiting = networkAt(state_.awaitingPort);
  if (waiting == nullptr) return false;
  // judge comes first so that the caller gets a verdict even with the radio off; the link itself
  // comes up only when the radio is on.
  if (judge(*waiting, false) && RadioOn()) {
    // As AuthorizePort: the link comes up on the network that was judged.
    BringUp(state_.awaitingPort, true, state_.joinedSsid);  // set to the waiting network by the join
    if (!waiting->UsesPsk()) state_.extraInfo = driver::kInfoEapSucceeded;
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
  // This verdict stands if no network is there to be judged and the callback is not run:
  // Associating when credentials were sent, Idle for a bare "auth status".
  PortJudgement judgement = Verdict(credentials ? PortVerdict::Associating : PortVerdict::Idle);
  card.WithSupplicantPort([&](const ScenarioNetwork& network, bool) {
    judgement = JudgePort(network, credentials);
    return judgement.verdict == PortVerdict::Accepted;
  });
  // ok means that the question was answered; a rejection is also an ok reply, with the verdict in
  // its line.
  reply.ok = true;
  reply.lines.push_back(FormatJudgement(judgement));
  return reply;
}

}  // namespace tessaly::sim
