#pragma once
// The supplicant handshake as it travels over the card's control socket. The
// supplicant library hands the card the keying material it derived (a
// pairwise master key) or the 802.1X credentials it holds; the card answers
// with where the handshake stands. The card keeps nothing: every status line
// carries the credentials of the session.
//
// Control line:
//   auth status [psk <pmk: 64 hex>]
//   auth status [eap <method> <inner> <identity> <user> <password sha-256 hex|-> <client thumbprint hex|->
//                [<password NT hash hex|-> [ca <root thumbprint hex|any> <server name|-> <exact|suffix>]]]
// identity, user and server name are percent-encoded ("-" when empty); the
// thumbprints are cut to their first 32 bytes. The NT hash (MD4 of the
// UTF-16LE password) is what a real MS-CHAP v2 exchange needs; the "ca" part
// asks the card to check the authentication server (against one trusted
// root, or any with "any", and by name). The simulated card ignores both.
// The reply line is one of
//   idle | associating | accepted | rejected identity | rejected password |
//   needs <peap|peap-token|ttls|tls|md5|identity> |
//   unusable method | unusable certificate
// "unusable" comes from a card that cannot hand the credentials on: a real
// card's supplicant needs what never travels (the password itself), or the
// card holds no client certificate with its key for the thumbprint sent.
// Passwords travel only as SHA-256 digests, and nothing here writes a key, a
// digest or a password to a trace or a log (errors never echo the line).
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tessaly::cardline {

enum class PortMethod { None, Psk, Peap, Ttls, Tls, Md5, Leap };

// The method named in a line or a scenario (any case); None when unknown.
PortMethod PortMethodOfName(std::string_view name);

using Sha256Digest = std::array<std::uint8_t, 32>;
// SHA-256 of the password; nullopt when the crypto library is not at hand.
std::optional<Sha256Digest> PasswordDigest(std::string_view password);
using NtHash = std::array<std::uint8_t, 16>;
// MD4 of the password as UTF-16LE (8-bit characters widened); nullopt when
// the crypto library is not at hand or offers no MD4.
std::optional<NtHash> NtPasswordHash(std::string_view password);

enum class ServerNameRule { Exact, DomainSuffix };

// How the authentication server is to be checked.
struct ServerCheck {
  std::vector<std::uint8_t> rootThumbprint;  // empty: any trusted root
  std::string serverName;                    // empty: the name is not checked
  ServerNameRule nameRule = ServerNameRule::Exact;
  bool operator==(const ServerCheck&) const = default;
};

struct PortCredentials {
  PortMethod method = PortMethod::None;
  std::array<std::uint8_t, 32> pmk{};  // Psk
  int innerMethod = 0;                 // TunnelProtocol of the profile
  std::string identity;                // outer identity
  std::string user;                    // tunnelled user (PEAP/TTLS) or the user (MD5/LEAP)
  std::optional<Sha256Digest> passwordDigest;
  std::optional<NtHash> ntPasswordHash;
  std::vector<std::uint8_t> clientThumbprint;
  std::optional<ServerCheck> serverCheck;  // none: any server is accepted
};

enum class PortVerdict {
  Idle,
  Associating,
  Accepted,
  IdentityRejected,
  PasswordRejected,
  NeedsCredentials,
  MethodUnusable,
  CertificateMissing,
};

struct PortJudgement {
  PortVerdict verdict = PortVerdict::Idle;
  std::string needs;  // with NeedsCredentials: peap, peap-token, ttls, tls, md5 or identity
  bool operator==(const PortJudgement&) const = default;
};

inline constexpr std::size_t kMaxSentThumbprintBytes = 32;

// The words after "auth status" that carry the credentials.
std::string EncodePortCredentials(const PortCredentials& credentials);
bool ParsePortCredentials(const std::vector<std::string>& words, PortCredentials& out, std::string& error);
// The whole control line of a status request.
std::string PortStatusLine(const std::optional<PortCredentials>& credentials);
std::string FormatJudgement(const PortJudgement& judgement);
std::optional<PortJudgement> ParseJudgement(std::string_view reply);

}  // namespace tessaly::cardline
