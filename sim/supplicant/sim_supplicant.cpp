/*
 * Plays the supplicant's side of port authentication for simulated cards: callers hold numbered
 * contexts, and the handshake is judged by the card over its control socket. Iterating from a
 * global context finds the cards and gives adapter contexts, which are indexes into one shared
 * adapter list, so several contexts can act on the same adapter. Configuring and starting only
 * change that adapter's stored state. The exchange with the card happens in AdapterQuery, which
 * sends the stored credentials and turns the card's verdict into a status context or a credentials
 * request. Callers therefore start authentication first and then keep querying.
 */
#include "supplicant/sim_supplicant.h"

#include <algorithm>

#include "driver/oid_catalog.h"
#include "platform/device_tree.h"
#include "platform/socket_transport.h"
#include "platform/system_root.h"
#include "security/key_rules.h"
#include "wire/control_wire.h"

namespace tessaly::sim {

using dot1x::AcContext;
using dot1x::kNoContext;

namespace {

// Maps the card's word for what it wants to the kind CredentialsNumber later reports. The match is
// exact and case-sensitive, so "PEAP" or a word not listed here becomes the unspecified kind and
// is not treated as an error.
std::int32_t KindOfNeeds(const std::string& needs) {
  if (needs == "peap") return dot1x::kAcCredentialsPeap;
  if (needs == "peap-token") return dot1x::kAcCredentialsPeapTokenPassword;
  if (needs == "ttls") return dot1x::kAcCredentialsTtls;
  if (needs == "tls") return dot1x::kAcCredentialsTls;
  if (needs == "md5") return dot1x::kAcCredentialsMd5;
  if (needs == "identity") return dot1x::kAcCredentialsIdentity;
  return dot1x::kAcCredentialsUnspecified;
}

// An empty password counts as no password given: the digest stays unset, so the digest of an empty
// string is never passed on as if it were a real one.
std::optional<Sha256Digest> DigestOrNone(std::string_view password) {
  if (password.empty()) return std::nullopt;
  return PasswordDigest(password);
}

// A null thumbprint leaves the field as it was, which is empty for the freshly built credentials
// passed in here.
void TakeThumbprint(const dot1x::AcThumbprint* print, PortCredentials& out) {
  if (print == nullptr) return;
  const auto bytes = print->view();
  out.clientThumbprint.assign(bytes.begin(), bytes.end());
}

// A server thumbprint, even an empty one ("any trusted root"), asks for the
// server to be checked. The operations carry no name rule, so the name must
// match exactly: stricter than a domain-suffix profile asks, never looser.
std::optional<ServerCheck> ServerCheckOf(const dot1x::AcThumbprint* root, std::string_view serverName) {
  // Null and empty differ here: null means no check at all, and the server name is then not
  // carried either, while an empty thumbprint still yields a check with no root bytes.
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

std::vector<SimCardLink::Card> SystemCardLink::ListCards() {
  // A card that cannot be opened, or whose address answer fails or is shorter than a MAC address,
  // is left out and the rest are still listed. The control path swaps the file name for the
  // entry's id: a device at /run/a/dev.sock with id wlan0 gets /run/a/wlan0.ctl.
  std::vector<Card> cards;
  platform::SocketTransport transport;
  for (const platform::DeviceEntry& entry : platform::DeviceTree::ForSystemRoot().ListNetDevices()) {
    if (entry.devicePath.empty()) continue;
    auto connection = transport.Open(entry.devicePath);
    if (!connection) continue;
    dot1x::MacAddress mac{};
    std::uint32_t returned = 0;
    if (!connection->Request(driver::OID_802_3_CURRENT_ADDRESS, mac, returned) || returned < mac.size()) continue;
    // The card's control socket sits next to its device socket, named by its entry.
    cards.push_back({entry.devicePath,
                     (std::filesystem::path(entry.devicePath).parent_path() / (entry.id + ".ctl")).string(), mac});
  }
  return cards;
}

// Gives the first line of a successful reply. A failed send, an undecodable reply, a refusal and a
// reply without lines all come back as nullopt, so callers cannot tell them apart and the error
// text is dropped.
std::optional<std::string> SystemCardLink::Control(const Card& card, const std::string& line) {
  std::string text;
  std::string error;
  ControlReply reply;
  if (!SendControlLine(card.controlPath, line, text, error) || !DecodeControlReply(text, reply)) return std::nullopt;
  if (!reply.ok || reply.lines.empty()) return std::nullopt;
  return reply.lines.front();
}

// --- contexts --------------------------------------------------------------

AcContext SimSupplicantLibrary::New(Context context) {
  // Handles count upwards, so a released handle is not given to a later context and a stale one
  // simply fails to be found.
  const AcContext id = nextContext_++;
  contexts_.emplace(id, std::move(context));
  return id;
}

// Results are contexts too: each call stores a new entry that stays in the map until
// ContextRelease. Its type is the same value ContextType gives for an unknown handle, so the
// number has to be read through StatusNumber.
AcContext SimSupplicantLibrary::Status(std::int32_t number) {
  Context status;
  status.type = dot1x::kAcContextNone;
  status.status = number;
  return New(std::move(status));
}

// Resolves a handle to its adapter, or null for an unknown handle, a wrong type or an index out of
// range. With orRequest a credentials request also counts, because it carries the index of the
// adapter that asked. The pointer goes into adapters_, so use it within the call and do not keep
// it across AdapterIndexOf, which may grow the list.
SimSupplicantLibrary::Adapter* SimSupplicantLibrary::AdapterOf(AcContext context, bool orRequest) {
  auto it = contexts_.find(context);
  if (it == contexts_.end()) return nullptr;
  const Context& c = it->second;
  const bool fits = c.type == dot1x::kAcContextAdapter || (orRequest && c.type == dot1x::kAcContextCredentialsRequest);
  if (!fits || c.adapter < 0 || static_cast<std::size_t>(c.adapter) >= adapters_.size()) return nullptr;
  return &adapters_[static_cast<std::size_t>(c.adapter)];
}

int SimSupplicantLibrary::AdapterIndexOf(const SimCardLink::Card& card) {
  // Both path and MAC must match, so a different card appearing at a known path gets its own entry
  // with no credentials. Old entries are kept, since contexts hold indexes that must go on meaning
  // the same adapter.
  for (std::size_t i = 0; i < adapters_.size(); ++i) {
    if (adapters_[i].card.devicePath == card.devicePath && adapters_[i].card.mac == card.mac) {
      return static_cast<int>(i);
    }
  }
  adapters_.push_back(Adapter{card, std::nullopt, false, false});
  return static_cast<int>(adapters_.size() - 1);
}

AcContext SimSupplicantLibrary::GlobalOpenContext(std::string_view) {
  Context global;
  global.type = dot1x::kAcContextGlobal;
  return New(std::move(global));
}

std::int32_t SimSupplicantLibrary::ContextType(AcContext context) {
  auto it = contexts_.find(context);
  return it == contexts_.end() ? dot1x::kAcContextNone : it->second.type;
}

// True only if the handle existed, so a second release returns false. Releasing an adapter context
// does not touch the adapter: its credentials and its running authentication remain for other
// contexts.
bool SimSupplicantLibrary::ContextRelease(AcContext context) {
  return contexts_.erase(context) == 1;
}

// Takes the list of cards once, at this call; a card that appears later needs a new iterator.
// Known cards keep their index and state.
AcContext SimSupplicantLibrary::IterateAdapters(AcContext global) {
  if (ContextType(global) != dot1x::kAcContextGlobal) return kNoContext;
  Context iterator;
  iterator.type = dot1x::kAcContextAdapterIterator;
  for (const SimCardLink::Card& card : link_.ListCards()) iterator.iteration.push_back(AdapterIndexOf(card));
  // Cards with indexes 0, 1, 2 are stored as 2, 1, 0, so that pop_back in IterateAdaptersNext
  // gives 0 first and listing order is kept.
  std::reverse(iterator.iteration.begin(), iterator.iteration.end());  // handed out from the back
  return New(std::move(iterator));
}

AcContext SimSupplicantLibrary::IterateAdaptersNext(AcContext iterator) {
  auto it = contexts_.find(iterator);
  if (it == contexts_.end() || it->second.type != dot1x::kAcContextAdapterIterator) return kNoContext;
  // An exhausted iterator gives kNoContext, as does a bad handle. It stays in the map until it is
  // released.
  if (it->second.iteration.empty()) return kNoContext;
  Context adapter;
  adapter.type = dot1x::kAcContextAdapter;
  adapter.adapter = it->second.iteration.back();
  it->second.iteration.pop_back();
  return New(std::move(adapter));
}

AcContext SimSupplicantLibrary::AdapterGetMacAddress(AcContext context, dot1x::MacAddress& mac) {
  Adapter* adapter = AdapterOf(context);
  if (adapter == nullptr) return Status(kSimStatusInvalidParameter);
  mac = adapter->card.mac;
  return Status(dot1x::AcStatusSuccess);
}

std::int32_t SimSupplicantLibrary::StatusNumber(AcContext context) {
  auto it = contexts_.find(context);
  return it == contexts_.end() ? 0 : it->second.status;
}

// Copies adapter contexts only; other types give kNoContext. The copy has its own handle and
// lifetime but the same adapter index, so changes made through either are seen by both.
AcContext SimSupplicantLibrary::ContextCopyHandle(AcContext context) {
  if (AdapterOf(context) == nullptr) return kNoContext;
  Context copy = contexts_.at(context);
  return New(std::move(copy));
}

// --- configuration ---------------------------------------------------------

AcContext SimSupplicantLibrary::AdapterSet8021xValues(AcContext context, std::int32_t, std::int32_t, std::int32_t,
                                                      std::int32_t) {
  // The timing values of the 802.1X state machine mean nothing to the simulation.
  return Status(AdapterOf(context) ? dot1x::AcStatusSuccess : kSimStatusInvalidParameter);
}

AcContext SimSupplicantLibrary::ContextConfigWpa(AcContext context, std::int32_t enable) {
  Adapter* adapter = AdapterOf(context);
  if (adapter == nullptr) return Status(kSimStatusInvalidParameter);
  adapter->wpa = enable != 0;
  return Status(dot1x::AcStatusSuccess);
}

AcContext SimSupplicantLibrary::ContextConfigWpaEx(AcContext context, std::int32_t,
                                                   std::optional<std::string_view> passphrase, std::string_view ssid,
                                                   std::span<const std::uint8_t> key) {
  Adapter* adapter = AdapterOf(context);
  if (adapter == nullptr) return Status(kSimStatusInvalidParameter);
  PortCredentials credentials;
  credentials.method = PortMethod::Psk;
  // Exactly one source of the key is accepted: a raw key of precisely the PMK's size, or a
  // passphrase with an empty key. Both, neither, or a key of another length is an invalid
  // parameter.
  if (key.size() == credentials.pmk.size() && !passphrase) {
    std::copy(key.begin(), key.end(), credentials.pmk.begin());
  } else if (passphrase && key.empty()) {
    const auto derived = security::DerivePassphraseKey(*passphrase, ssid);
    // The new credentials are built apart from the adapter, so a failure here leaves the earlier
    // ones in place.
    if (!derived) return Status(kSimStatusInvalidParameter);
    credentials.pmk = *derived;
  } else {
    return Status(kSimStatusInvalidParameter);
  }
  adapter->credentials = credentials;
  return Status(dot1x::AcStatusSuccess);
}

AcContext SimSupplicantLibrary::ContextConfigResumption(AcContext context, std::int32_t mode) {
  // The mode is only checked to lie within 1 to 5; it is not stored.
  if (AdapterOf(context) == nullptr || mode < 1 || mode > 5) return Status(kSimStatusInvalidParameter);
  return Status(dot1x::AcStatusSuccess);
}

// Shared end of the LEAP, MD5, PEAP, TTLS and TLS calls. It accepts the request context
// AdapterQuery hands out as well as an adapter context, so a caller can answer the request
// directly. The new credentials replace the old ones whole. A bad handle gives kNoContext here,
// not a status context as in the other configuration calls.
AcContext SimSupplicantLibrary::ConfigureCredentials(AcContext context, PortCredentials credentials) {
  Adapter* adapter = AdapterOf(context, /*orRequest=*/true);
  if (adapter == nullptr) return kNoContext;
  // The card sees them with the next query, as it sees the handshake go on.
  adapter->credentials = std::move(credentials);
  return Status(dot1x::AcStatusSuccess);
}

AcContext SimSupplicantLibrary::ContextConfigLeapCredentials(AcContext context, std::string_view user,
                                                             std::string_view password) {
  return ConfigureCredentials(context, UserCredentials(PortMethod::Leap, user, password));
}

AcContext SimSupplicantLibrary::ContextConfigMd5Credentials(AcContext context, std::string_view user,
                                                            std::string_view password) {
  return ConfigureCredentials(context, UserCredentials(PortMethod::Md5, user, password));
}

AcContext SimSupplicantLibrary::ContextConfigPeapCredentials(AcContext context,
                                                             const dot1x::AcTunnelCredentials& given) {
  return ConfigureCredentials(context, TunnelCredentials(PortMethod::Peap, given));
}

AcContext SimSupplicantLibrary::ContextConfigTtlsCredentials(AcContext context,
                                                             const dot1x::AcTunnelCredentials& given) {
  return ConfigureCredentials(context, TunnelCredentials(PortMethod::Ttls, given));
}

AcContext SimSupplicantLibrary::ContextConfigTlsCredentials(AcContext context, const dot1x::AcTlsCredentials& given) {
  PortCredentials credentials;
  credentials.method = PortMethod::Tls;
  credentials.identity = std::string(given.identity);
  TakeThumbprint(given.clientThumbprint, credentials);
  credentials.serverCheck = ServerCheckOf(given.serverThumbprint, given.serverName);
  return ConfigureCredentials(context, std::move(credentials));
}

// --- authentication --------------------------------------------------------

AcContext SimSupplicantLibrary::AdapterAuthenticate(AcContext context, std::int32_t) {
  Adapter* adapter = AdapterOf(context);
  if (adapter == nullptr) return Status(kSimStatusInvalidParameter);
  // Nothing is sent to the card yet. Stored credentials are left alone, so they may be configured
  // before or after this call.
  adapter->authenticating = true;
  return Status(dot1x::AcStatusSuccess);
}

AcContext SimSupplicantLibrary::AdapterAuthenticateStop(AcContext context) {
  Adapter* adapter = AdapterOf(context);
  if (adapter == nullptr) return Status(kSimStatusInvalidParameter);
  adapter->authenticating = false;
  // Dropping the credentials means a later start begins with none unless they are configured
  // again; until then queries go out without them.
  adapter->credentials.reset();
  return Status(dot1x::AcStatusSuccess);
}

AcContext SimSupplicantLibrary::AdapterQuery(AcContext context, std::int32_t) {
  Adapter* adapter = AdapterOf(context);
  if (adapter == nullptr) return Status(kSimStatusInvalidParameter);
  if (!adapter->authenticating) return Status(kSimStatusIdle);
  // Credentials may still be unset here. The line is sent all the same, which gives the card the
  // chance to answer that it needs some.
  const std::string line = PortStatusLine(adapter->credentials);
  // Credentials too long for one control line cannot be handed over; the
  // card would drop the line and the handshake would simply never answer.
  if (line.size() > kMaxControlLine) return Status(dot1x::kAcStatusCredentialsTooLong);
  const std::optional<std::string> reply = link_.Control(adapter->card, line);
  const std::optional<PortJudgement> judgement = reply ? ParseJudgement(*reply) : std::nullopt;
  // No reply and a reply that does not parse end alike, as an unreachable card. The authenticating
  // flag stays set, so the next query tries again.
  if (!judgement) return Status(kSimStatusCardUnreachable);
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
      Context request;
      request.type = dot1x::kAcContextCredentialsRequest;
      // The request takes over the adapter index, which is what lets ConfigureCredentials find the
      // adapter from it. The lookup cannot fail, as AdapterOf has already found this context.
      request.adapter = contexts_.at(context).adapter;
      request.kind = KindOfNeeds(judgement->needs);
      return New(std::move(request));
    }
    // Neither verdict is final, so both report that authentication is still going on and the
    // caller should query again.
    case PortVerdict::Idle:
    case PortVerdict::Associating:
      break;
  }
  return Status(kSimStatusAuthenticating);
}

// Gives 0 for anything but a credentials request, including an adapter context or a released
// handle.
std::int32_t SimSupplicantLibrary::CredentialsNumber(AcContext request) {
  auto it = contexts_.find(request);
  if (it == contexts_.end() || it->second.type != dot1x::kAcContextCredentialsRequest) return 0;
  return it->second.kind;
}

}  // namespace tessaly::sim
