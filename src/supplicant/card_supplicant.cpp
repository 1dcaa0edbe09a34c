/*
 * Offers the operations of an 802.1X supplicant library for cards that run the handshake
 * themselves. Callers hold numbered contexts, kept in contexts_; adapter and request contexts
 * carry an index into adapters_, where the credentials and the authenticating flag live. The usual
 * path is a global context, an iterator, an adapter, then credentials and AdapterAuthenticate.
 * These only change the stored state: AdapterQuery, called repeatedly, sends it to the card and
 * turns the answer into a status or a request for credentials.
 */
#include "supplicant/card_supplicant.h"

#include <algorithm>

#include "cardline/control_wire.h"
#include "driver/oid_catalog.h"
#include "platform/device_tree.h"
#include "platform/socket_transport.h"
#include "platform/system_root.h"
#include "security/key_rules.h"

namespace tessaly::supplicant {

using namespace tessaly::cardline;
using dot1x::AcContext;
using dot1x::kNoContext;

namespace {

// Matches the card's word exactly; any other word, or none, becomes the unspecified kind, so a
// request still reaches the caller.
std::int32_t KindOfNeeds(const std::string& needs) {
  if (needs == "peap") return dot1x::kAcCredentialsPeap;
  if (needs == "peap-token") return dot1x::kAcCredentialsPeapTokenPassword;
  if (needs == "ttls") return dot1x::kAcCredentialsTtls;
  if (needs == "tls") return dot1x::kAcCredentialsTls;
  if (needs == "md5") return dot1x::kAcCredentialsMd5;
  if (needs == "identity") return dot1x::kAcCredentialsIdentity;
  return dot1x::kAcCredentialsUnspecified;
}

// An empty password gives no digest instead of the digest of an empty text, so "not given" stays
// distinguishable.
std::optional<Sha256Digest> DigestOrNone(std::string_view password) {
  if (password.empty()) return std::nullopt;
  return PasswordDigest(password);
}

void TakeThumbprint(const dot1x::AcThumbprint* print, PortCredentials& out) {
  // Without a print the field stays as it was, which is empty for the fresh records the callers
  // pass in.
  if (print == nullptr) return;
  const auto bytes = print->view();
  out.clientThumbprint.assign(bytes.begin(), bytes.end());
}

// A server thumbprint, even an empty one ("any trusted root"), asks for the
// server to be checked. The operations carry no name rule, so the name must
// match exactly: stricter than a domain-suffix profile asks, never looser.
std::optional<ServerCheck> ServerCheckOf(const dot1x::AcThumbprint* root, std::string_view serverName) {
  // Null and empty differ: null gives no ServerCheck at all, while a print of zero bytes gives one
  // with an empty thumbprint.
  if (root == nullptr) return std::nullopt;
  const auto bytes = root->view();
  return ServerCheck{{bytes.begin(), bytes.end()}, std::string(serverName), ServerNameRule::Exact};
}

// LEAP and MD5: a user name (also the identity) and a password.
PortCredentials UserCredentials(PortMethod method, std::string_view user, std::string_view password) {
  PortCredentials credentials;
  credentials.method = method;
  credentials.identity = std::string(user);
  credentials.user = std::string(user);
  credentials.passwordDigest = DigestOrNone(password);
  // The hash is left out under the same condition as the digest above, so the two are present or
  // absent together.
  if (!password.empty()) credentials.ntPasswordHash = NtPasswordHash(password);
  return credentials;
}

// PEAP and TTLS: the outer identity, the tunnel's user and password, and an
// optional client certificate.
PortCredentials TunnelCredentials(PortMethod method, const dot1x::AcTunnelCredentials& given) {
  PortCredentials credentials;
  credentials.method = method;
  credentials.innerMethod = given.innerMethod;
  credentials.identity = std::string(given.identity);
  credentials.user = std::string(given.tunnelUser);
  credentials.passwordDigest = DigestOrNone(given.tunnelPassword);
  // A real card's supplicant answers MS-CHAP v2 from the NT hash.
  if (!given.tunnelPassword.empty()) credentials.ntPasswordHash = NtPasswordHash(given.tunnelPassword);
  TakeThumbprint(given.clientThumbprint, credentials);
  credentials.serverCheck = ServerCheckOf(given.serverThumbprint, given.serverName);
  return credentials;
}

}  // namespace

// --- the cards of the system root ------------------------------------------

std::vector<CardLink::Card> SystemCardLink::ListCards() {
  // A card that cannot be opened or does not answer is left out without an error, and the others
  // are still listed. The control path is built from the directory of the device path and the
  // entry's id: a device /run/cards/a.sock with id wlan0 gives /run/cards/wlan0.ctl.
  std::vector<Card> cards;
  platform::SocketTransport transport;
  for (const platform::DeviceEntry& entry : platform::DeviceTree::ForSystemRoot().ListNetDevices()) {
    if (entry.devicePath.empty()) continue;
    auto connection = transport.Open(entry.devicePath);
    if (!connection) continue;
    dot1x::MacAddress mac{};
    std::uint32_t returned = 0;
    // A short answer would leave the rest of the address at zero, and AdapterIndexOf would then
    // take the card for a different one.
    if (!connection->Request(driver::OID_802_3_CURRENT_ADDRESS, mac, returned) || returned < mac.size()) continue;
    // The card's control socket sits next to its device socket, named by its entry.
    cards.push_back({entry.devicePath,
                     (std::filesystem::path(entry.devicePath).parent_path() / (entry.id + ".ctl")).string(), mac});
  }
  return cards;
}

// Every kind of failure ends as nullopt: not sent, not decodable, refused by the card, or accepted
// without a line. Only the first line of the reply is passed on.
std::optional<std::string> SystemCardLink::Control(const Card& card, const std::string& line) {
  std::string text;
  std::string error;
  ControlReply reply;
  if (!SendControlLine(card.controlPath, line, text, error) || !DecodeControlReply(text, reply)) return std::nullopt;
  if (!reply.ok || reply.lines.empty()) return std::nullopt;
  return reply.lines.front();
}

// --- contexts --------------------------------------------------------------

AcContext CardSupplicantLibrary::New(Context context) {
  // Numbers count upwards and a released one is not put back, so an old handle does not soon come
  // to mean a new context.
  const AcContext id = nextContext_++;
  contexts_.emplace(id, std::move(context));
  return id;
}

// Results are contexts too: the caller reads the number with StatusNumber and gives the context
// back with ContextRelease.
AcContext CardSupplicantLibrary::Status(std::int32_t number) {
  Context status;
  status.type = dot1x::kAcContextNone;
  status.status = number;
  return New(std::move(status));
}

// Gives null for an unknown context, one of the wrong type or an index outside adapters_. With
// orRequest a credentials request also counts, so a caller can answer it directly. The pointer is
// meant for use within one call, because AdapterIndexOf can add to adapters_.
CardSupplicantLibrary::Adapter* CardSupplicantLibrary::AdapterOf(AcContext context, bool orRequest) {
  auto it = contexts_.find(context);
  if (it == contexts_.end()) return nullptr;
  const Context& c = it->second;
  const bool fits = c.type == dot1x::kAcContextAdapter || (orRequest && c.type == dot1x::kAcContextCredentialsRequest);
  if (!fits || c.adapter < 0 || static_cast<std::size_t>(c.adapter) >= adapters_.size()) return nullptr;
  return &adapters_[static_cast<std::size_t>(c.adapter)];
}

// A card listed again gets its earlier index, so its credentials and state survive a new
// iteration. Path and address must both match: another card at the same path gets a new entry.
// Entries are not removed here, which keeps the indexes held by contexts valid.
int CardSupplicantLibrary::AdapterIndexOf(const CardLink::Card& card) {
  for (std::size_t i = 0; i < adapters_.size(); ++i) {
    if (adapters_[i].card.devicePath == card.devicePath && adapters_[i].card.mac == card.mac) {
      return static_cast<int>(i);
    }
  }
  adapters_.push_back(Adapter{card, std::nullopt, false, false});
  return static_cast<int>(adapters_.size() - 1);
}

// The name is ignored and no card is touched; the context only serves to start an iteration.
AcContext CardSupplicantLibrary::GlobalOpenContext(std::string_view) {
  Context global;
  global.type = dot1x::kAcContextGlobal;
  return New(std::move(global));
}

// The none type is the answer for a status context and for an unknown one alike.
std::int32_t CardSupplicantLibrary::ContextType(AcContext context) {
  auto it = contexts_.find(context);
  return it == contexts_.end() ? dot1x::kAcContextNone : it->second.type;
}

// Drops the handle only. The adapter's credentials and its authenticating flag stay until
// AdapterAuthenticateStop; a second release of the same number answers false.
bool CardSupplicantLibrary::ContextRelease(AcContext context) {
  return contexts_.erase(context) == 1;
}

// Takes a snapshot of the cards present now. Indexes 0, 1, 2 are stored as 2, 1, 0, so taking from
// the back returns them in listing order. Without cards the iterator is valid but empty.
AcContext CardSupplicantLibrary::IterateAdapters(AcContext global) {
  if (ContextType(global) != dot1x::kAcContextGlobal) return kNoContext;
  Context iterator;
  iterator.type = dot1x::kAcContextAdapterIterator;
  for (const CardLink::Card& card : link_.ListCards()) iterator.iteration.push_back(AdapterIndexOf(card));
  std::reverse(iterator.iteration.begin(), iterator.iteration.end());  // handed out from the back
  return New(std::move(iterator));
}

// The end of the list and a wrong context both give kNoContext.
AcContext CardSupplicantLibrary::IterateAdaptersNext(AcContext iterator) {
  auto it = contexts_.find(iterator);
  if (it == contexts_.end() || it->second.type != dot1x::kAcContextAdapterIterator) return kNoContext;
  if (it->second.iteration.empty()) return kNoContext;
  Context adapter;
  adapter.type = dot1x::kAcContextAdapter;
  adapter.adapter = it->second.iteration.back();
  // Done before New inserts into contexts_, so the iterator it is not used after the insertion.
  it->second.iteration.pop_back();
  return New(std::move(adapter));
}

AcContext CardSupplicantLibrary::AdapterGetMacAddress(AcContext context, dot1x::MacAddress& mac) {
  Adapter* adapter = AdapterOf(context);
  if (adapter == nullptr) return Status(kStatusInvalidParameter);
  // Written only on success; with an invalid context the caller's mac keeps its old content.
  mac = adapter->card.mac;
  return Status(dot1x::AcStatusSuccess);
}

// An unknown context answers 0, so the number alone does not show whether the context still
// exists.
std::int32_t CardSupplicantLibrary::StatusNumber(AcContext context) {
  auto it = contexts_.find(context);
  return it == contexts_.end() ? 0 : it->second.status;
}

// Copies adapter contexts only. Both handles lead to the same adapter record, so credentials set
// through one are seen through the other, but each is released separately.
AcContext CardSupplicantLibrary::ContextCopyHandle(AcContext context) {
  if (AdapterOf(context) == nullptr) return kNoContext;
  Context copy = contexts_.at(context);
  return New(std::move(copy));
}

// --- configuration ---------------------------------------------------------

AcContext CardSupplicantLibrary::AdapterSet8021xValues(AcContext context, std::int32_t, std::int32_t, std::int32_t,
                                                       std::int32_t) {
  // The timing values of the 802.1X state machine mean nothing to a card that runs its own handshake.
  return Status(AdapterOf(context) ? dot1x::AcStatusSuccess : kStatusInvalidParameter);
}

AcContext CardSupplicantLibrary::ContextConfigWpa(AcContext context, std::int32_t enable) {
  Adapter* adapter = AdapterOf(context);
  if (adapter == nullptr) return Status(kStatusInvalidParameter);
  adapter->wpa = enable != 0;
  return Status(dot1x::AcStatusSuccess);
}

// Takes either a ready key of exactly the PMK's size or a passphrase. Both together, neither, or a
// key of another size is an invalid parameter. The adapter's credentials are replaced only at the
// end, so a refused call leaves the earlier ones in force.
AcContext CardSupplicantLibrary::ContextConfigWpaEx(AcContext context, std::int32_t,
                                                    std::optional<std::string_view> passphrase, std::string_view ssid,
                                                    std::span<const std::uint8_t> key) {
  Adapter* adapter = AdapterOf(context);
  if (adapter == nullptr) return Status(kStatusInvalidParameter);
  PortCredentials credentials;
  credentials.method = PortMethod::Psk;
  if (key.size() == credentials.pmk.size() && !passphrase) {
    std::copy(key.begin(), key.end(), credentials.pmk.begin());
  } else if (passphrase && key.empty()) {
    // The SSID enters the derivation, so it has to be the one of the network being joined; with a
    // ready key it is not used.
    const auto derived = security::DerivePassphraseKey(*passphrase, ssid);
    if (!derived) return Status(kStatusInvalidParameter);
    credentials.pmk = *derived;
  } else {
    return Status(kStatusInvalidParameter);
  }
  adapter->credentials = credentials;
  return Status(dot1x::AcStatusSuccess);
}

AcContext CardSupplicantLibrary::ContextConfigResumption(AcContext context, std::int32_t mode) {
  // Modes 1 to 5 are accepted, so 0 and 6 are refused; the mode is checked but not passed to the
  // card.
  if (AdapterOf(context) == nullptr || mode < 1 || mode > 5) return Status(kStatusInvalidParameter);
  return Status(dot1x::AcStatusSuccess);
}

// Shared end of the LEAP, MD5, PEAP, TTLS and TLS operations. It replaces the earlier credentials
// as a whole and leaves the authenticating flag alone, so a running authentication goes on with
// the new ones. A context that fits no adapter gives kNoContext here, not a status context.
AcContext CardSupplicantLibrary::ConfigureCredentials(AcContext context, PortCredentials credentials) {
  Adapter* adapter = AdapterOf(context, /*orRequest=*/true);
  if (adapter == nullptr) return kNoContext;
  // The card sees them with the next query, as it sees the handshake go on.
  adapter->credentials = std::move(credentials);
  return Status(dot1x::AcStatusSuccess);
}

AcContext CardSupplicantLibrary::ContextConfigLeapCredentials(AcContext context, std::string_view user,
                                                              std::string_view password) {
  return ConfigureCredentials(context, UserCredentials(PortMethod::Leap, user, password));
}

AcContext CardSupplicantLibrary::ContextConfigMd5Credentials(AcContext context, std::string_view user,
                                                             std::string_view password) {
  return ConfigureCredentials(context, UserCredentials(PortMethod::Md5, user, password));
}

AcContext CardSupplicantLibrary::ContextConfigPeapCredentials(AcContext context,
                                                              const dot1x::AcTunnelCredentials& given) {
  return ConfigureCredentials(context, TunnelCredentials(PortMethod::Peap, given));
}

AcContext CardSupplicantLibrary::ContextConfigTtlsCredentials(AcContext context,
                                                              const dot1x::AcTunnelCredentials& given) {
  return ConfigureCredentials(context, TunnelCredentials(PortMethod::Ttls, given));
}

AcContext CardSupplicantLibrary::ContextConfigTlsCredentials(AcContext context, const dot1x::AcTlsCredentials& given) {
  // TLS has no user or password. A missing client thumbprint is accepted at this point; the card
  // may report the lack in a later AdapterQuery.
  PortCredentials credentials;
  credentials.method = PortMethod::Tls;
  credentials.identity = std::string(given.identity);
  TakeThumbprint(given.clientThumbprint, credentials);
  credentials.serverCheck = ServerCheckOf(given.serverThumbprint, given.serverName);
  return ConfigureCredentials(context, std::move(credentials));
}

// --- authentication --------------------------------------------------------

AcContext CardSupplicantLibrary::AdapterAuthenticate(AcContext context, std::int32_t) {
  Adapter* adapter = AdapterOf(context);
  if (adapter == nullptr) return Status(kStatusInvalidParameter);
  adapter->authenticating = true;
  return Status(dot1x::AcStatusSuccess);
}

AcContext CardSupplicantLibrary::AdapterAuthenticateStop(AcContext context) {
  Adapter* adapter = AdapterOf(context);
  if (adapter == nullptr) return Status(kStatusInvalidParameter);
  adapter->authenticating = false;
  // The next authentication starts without credentials, so even a pre-shared key has to be
  // configured again.
  adapter->credentials.reset();
  return Status(dot1x::AcStatusSuccess);
}

// One poll of the handshake, to be repeated while it answers kStatusAuthenticating. Nothing is
// sent unless the adapter is authenticating. The stored credentials go out with each poll, and a
// verdict does not change the adapter: after a rejection the same ones are sent again until they
// are replaced or the authentication is stopped.
AcContext CardSupplicantLibrary::AdapterQuery(AcContext context, std::int32_t) {
  Adapter* adapter = AdapterOf(context);
  if (adapter == nullptr) return Status(kStatusInvalidParameter);
  if (!adapter->authenticating) return Status(kStatusIdle);
  const std::string line = PortStatusLine(adapter->credentials);
  // Credentials too long for one control line cannot be handed over; the
  // card would drop the line and the handshake would simply never answer.
  if (line.size() > kMaxControlLine) return Status(dot1x::kAcStatusCredentialsTooLong);
  const std::optional<std::string> reply = link_.Control(adapter->card, line);
  const std::optional<PortJudgement> judgement = reply ? ParseJudgement(*reply) : std::nullopt;
  // No reply and a reply that cannot be parsed are reported alike.
  if (!judgement) return Status(kStatusCardUnreachable);
  switch (judgement->verdict) {
    case PortVerdict::Accepted:
      return Status(dot1x::AcStatusSuccess);
    case PortVerdict::IdentityRejected:
      return Status(dot1x::AcStatus8021xClientIdentityRejected);
    case PortVerdict::PasswordRejected:
      return Status(dot1x::AcStatus8021xClientPasswordRejected);
    case PortVerdict::MethodUnusable:
      return Status(dot1x::kAcStatusMethodNotCarried);
    case PortVerdict::CertificateMissing:
      return Status(dot1x::kAcStatusClientCertificateMissing);
    case PortVerdict::NeedsCredentials: {
      // The request carries the adapter's index, so the caller can pass it straight to a
      // credentials operation such as ContextConfigPeapCredentials; CredentialsNumber tells which
      // kind is wanted.
      Context request;
      request.type = dot1x::kAcContextCredentialsRequest;
      request.adapter = contexts_.at(context).adapter;
      request.kind = KindOfNeeds(judgement->needs);
      return New(std::move(request));
    }
    // The card has no result yet, so these leave the switch and count as still authenticating.
    case PortVerdict::Idle:
    case PortVerdict::Associating:
      break;
  }
  return Status(kStatusAuthenticating);
}

// Answers 0 for any context that is not a credentials request, including an unknown one.
std::int32_t CardSupplicantLibrary::CredentialsNumber(AcContext request) {
  auto it = contexts_.find(request);
  if (it == contexts_.end() || it->second.type != dot1x::kAcContextCredentialsRequest) return 0;
  return it->second.kind;
}

}  // namespace tessaly::supplicant
