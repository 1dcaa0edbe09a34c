/*
 * Takes the card through an activation by way of a SupplicantLibrary. The session opens a global
 * context, picks the adapter whose MAC address equals the card's, and gives it the settings of one
 * connect request. Credentials are kept in members, because polling sends them again when the
 * library asks for them or reports a rejection. The order is OpenGlobal, SelectAdapter, a start
 * method, then repeated polls; with no adapter selected, starting and polling make no library
 * call. report_ carries the activation count and the last verdict.
 */
#include "dot1x/supplicant_session.h"

#include <algorithm>
#include <array>
#include <optional>
#include <vector>

#include "driver/oid_catalog.h"
#include "driver/oid_channel.h"
#include "security/key_rules.h"

namespace tessaly::dot1x {
namespace {

// The library's own tuning values for the 802.1X state machine; passed as is.
constexpr std::int32_t k8021xValueA = 5;
constexpr std::int32_t k8021xValueB = 10;
constexpr std::int32_t k8021xValueC = 5;
constexpr std::int32_t k8021xValueD = 7;

constexpr std::int32_t kResumptionDisabled = 1;

// Without a NUL, find gives npos, the largest size, and min falls back to the whole text. Five
// characters "ab", NUL, "cd" become "ab"; longer text is cut at kSessionTextCapacity.
std::string CutToBuffer(std::string_view text) {
  // The request's fields are zero-terminated text: stop at an embedded NUL too.
  text = text.substr(0, std::min(text.find('\0'), text.size()));
  return std::string(text.substr(0, kSessionTextCapacity));
}

// Clamps the length the request claims: 20 gives 20 bytes, 200 gives 150, and the rest of the
// buffer stays zero. Length 0 gives byteCount 0, which ConfigureCredentials takes as no client
// certificate.
AcThumbprint ThumbprintOf(std::uint32_t length, const std::array<std::uint8_t, profiles::kThumbprintFieldSize>& data) {
  AcThumbprint print;
  const std::size_t count = std::min<std::size_t>(length, kMaxThumbprintBytes);
  std::copy_n(data.begin(), count, print.bytes.begin());
  print.byteCount = static_cast<std::uint32_t>(count);
  return print;
}

}  // namespace

bool OidChannelCardAddress::ReadCardAddress(MacAddress& mac) {
  std::array<std::uint8_t, kMacAddressSize> buffer{};
  std::uint32_t returned = 0;
  // A short answer would leave zeros that could match an adapter reporting zeros.
  if (!channel_.Query(driver::OID_802_3_CURRENT_ADDRESS, buffer, returned) || returned < buffer.size()) return false;
  mac = buffer;
  return true;
}

// LEAP is not among the results; method_ becomes kLeap only when a poll meets an identity request.
// For kNone, ConfigureCredentials returns false without calling the library.
EapMethod MethodOfAuthenProtocol(profiles::Dot1xMethod authenProtocol) {
  switch (authenProtocol) {
    case profiles::Dot1xMethod::Peap:
      return EapMethod::kPeap;
    case profiles::Dot1xMethod::Tls:
      return EapMethod::kTls;
    case profiles::Dot1xMethod::Ttls:
      return EapMethod::kTtls;
    case profiles::Dot1xMethod::Md5Challenge:
      return EapMethod::kMd5;
  }
  return EapMethod::kNone;
}

std::int32_t ResumptionMode(profiles::SessionResumption sessionResumption) {
  // The library counts one higher: Disabled 1, Reauthenticate 2, Roaming 3,
  // SameSsid 4, Always 5.
  const std::uint32_t code = profiles::CodeValue(sessionResumption);
  // The unsigned code is checked before the cast, so an unknown value such as 9 turns resumption
  // off, while Always, code 4, becomes 5.
  return code <= profiles::CodeValue(profiles::SessionResumption::Always) ? static_cast<std::int32_t>(code) + 1
                                                                          : kResumptionDisabled;
}

SupplicantSession::SupplicantSession(SupplicantLibrary& library, CardAddressSource& cardAddress,
                                     OneTimePasswordPrompt& otpPrompt)
    : library_(library), cardAddress_(cardAddress), otpPrompt_(otpPrompt) {}

// Lets go of the adapter before the global context it was found through. Both releases call the
// caller's library, which therefore has to outlive the session. A running authentication is not
// stopped here; that takes StopAuthentication beforehand.
SupplicantSession::~SupplicantSession() {
  ReleaseAdapter();
  ReleaseGlobal();
}

void SupplicantSession::OpenGlobal() {
  // A second open must not leak the context already held.
  global_ = AcHandle(library_, library_.GlobalOpenContext(kAcModelName));
  // A context of another type than global is used all the same.
}

bool SupplicantSession::SelectAdapter() {
  // Nothing is reopened from an empty global_, so OpenGlobal has to succeed before an adapter can
  // be found. This also holds after a second pass whose own reopening failed.
  if (!global_) {
    available_ = false;
    return false;
  }
  if (SelectPass()) {
    available_ = true;
    return true;
  }
  // The library may know the card only after the global context is reopened.
  // Whatever the second pass finds, this call ends not available; the next
  // selection (one poll later) reports it.
  ReleaseGlobal();
  OpenGlobal();
  // A match here stays in adapter_ although the call returns false. The next call drops it and
  // searches again, and only its first pass can report success.
  if (global_) SelectPass();
  available_ = false;
  return false;
}

// Walks the library's adapters once. The old adapter is released first, so a failed pass leaves
// none selected.
bool SupplicantSession::SelectPass() {
  ReleaseAdapter();
  AcHandle iterator(library_, library_.IterateAdapters(global_.get()));
  if (!iterator) return false;
  if (library_.ContextType(iterator.get()) != kAcContextAdapterIterator) return false;

  MacAddress card{};
  // An unreadable address matches nothing (an all-zero buffer must not
  // select some adapter that reports zeros too).
  const bool haveCard = cardAddress_.ReadCardAddress(card);

  while (true) {
    AcHandle adapter(library_, library_.IterateAdaptersNext(iterator.get()));
    if (!adapter) break;
    if (library_.ContextType(adapter.get()) != kAcContextAdapter) break;
    MacAddress mac{};
    AcHandle status(library_, library_.AdapterGetMacAddress(adapter.get(), mac));
    if (haveCard && status && library_.StatusNumber(status.get()) == AcStatusSuccess && mac == card) {
      // `adapter` is released at the end of this round and the iterator on return, so the session
      // needs a handle of its own. If the copy fails the pass fails too, without trying further
      // adapters.
      adapter_ = AcHandle(library_, library_.ContextCopyHandle(adapter.get()));
      return static_cast<bool>(adapter_);
    }
  }
  return false;
}

void SupplicantSession::ReleaseAdapter() {
  adapter_.Reset();
  available_ = false;
}

void SupplicantSession::ReleaseGlobal() {
  global_.Reset();
  available_ = false;
}

// Turns resumption off, stops the authentication, then ends WPA handling. The results are not
// looked at, so a failing step does not hold up the next. The adapter stays selected and report_
// keeps its verdict.
void SupplicantSession::StopAuthentication() {
  if (!adapter_) return;
  ReleaseStatus(library_.ContextConfigResumption(adapter_.get(), kResumptionDisabled));
  ReleaseStatus(library_.AdapterAuthenticateStop(adapter_.get()));
  ReleaseStatus(library_.ContextConfigWpa(adapter_.get(), 0));
}

void SupplicantSession::Set8021xValues() {
  if (!adapter_) return;
  ReleaseStatus(library_.AdapterSet8021xValues(adapter_.get(), k8021xValueA, k8021xValueB, k8021xValueC, k8021xValueD));
}

// The count goes up even when no adapter is selected, so a reader can tell a new activation from
// the one before. Clearing the verdict keeps the old result from passing for the new one.
void SupplicantSession::BeginReport() {
  ++report_.authentication;
  report_.verdict = AuthenticationVerdict::kNone;
}

void SupplicantSession::Start8021xSession(const profiles::ConnectRequest& request) {
  BeginReport();
  method_ = MethodOfAuthenProtocol(request.authenProtocol);
  identity_ = CutToBuffer(request.id);
  tunnelIdentity_ = CutToBuffer(request.tunnelId);
  password_ = CutToBuffer(request.password);
  tunnelPassword_ = CutToBuffer(request.tunnelPassword);
  serverName_ = CutToBuffer(request.serverName);
  innerMethod_ = static_cast<std::int32_t>(profiles::CodeValue(request.tunnelProtocol));
  // Cleared first, because the MD5 branch sets neither print and must not inherit those of an
  // earlier activation.
  clientThumbprint_ = AcThumbprint{};
  serverThumbprint_ = AcThumbprint{};
  checkServer_ = false;

  if (method_ == EapMethod::kMd5) {
    userName_ = identity_;
    userPassword_ = password_;
  } else {
    if (method_ == EapMethod::kPeap && request.tunnelProtocol == profiles::TunnelMethod::GenericTokenCard &&
        request.passwordMode == profiles::PasswordMode::SoftToken) {
      // Soft token: a fresh one-time password for every activation.
      OneTimePasswordAnswer answer = otpPrompt_.Ask(tunnelIdentity_);
      // Has to come before userName_ and userPassword_ are filled below, so that they get the
      // one-time values.
      tunnelIdentity_ = CutToBuffer(answer.tunnelIdentity);
      tunnelPassword_ = CutToBuffer(answer.tunnelPassword);
    }
    userName_ = tunnelIdentity_;
    userPassword_ = tunnelPassword_;
    if (request.useClientCert != 0) clientThumbprint_ = ThumbprintOf(request.clientCertLen, request.clientCertData);
    checkServer_ = request.useServerCert != 0;
    if (checkServer_) serverThumbprint_ = ThumbprintOf(request.serverCertLen, request.serverCertData);
  }

  if (!adapter_) return;
  // These three methods build on a TLS session, which is what can be resumed. For MD5 the adapter
  // keeps the mode it had.
  if (method_ == EapMethod::kPeap || method_ == EapMethod::kTls || method_ == EapMethod::kTtls) {
    ReleaseStatus(library_.ContextConfigResumption(adapter_.get(), ResumptionMode(request.sessionResumption)));
  }
  ReleaseStatus(library_.ContextConfigWpa(adapter_.get(), profiles::UsesWpaEnterprise(request) ? 1 : 0));
  // A failure is not acted on: authentication starts regardless, and PollSupplicant offers the
  // stored credentials again on a request or a rejection.
  ConfigureCredentials(adapter_.get());
  Set8021xValues();
  ReleaseStatus(library_.AdapterAuthenticate(adapter_.get(), 0));
}

void SupplicantSession::StartPskSession(const profiles::ConnectRequest& request) {
  BeginReport();
  method_ = EapMethod::kNone;
  clientThumbprint_ = AcThumbprint{};
  serverThumbprint_ = AcThumbprint{};
  checkServer_ = false;
  innerMethod_ = 0;

  // The request carries at most 64 characters; its length field is bounded by them.
  const std::size_t length =
      std::min<std::size_t>({request.preSharedKeyLength, request.wpaPsk.size(), profiles::kPreSharedKeyCapacity});
  const std::string_view keyText(request.wpaPsk.data(), length);
  const std::string ssid = driver::SsidText(request.ssid);

  if (!adapter_) return;
  // A WPA passphrase has at most 63 characters, so the length alone tells the two forms apart: 64
  // hex digits give the 32 bytes of kPairwiseKeySize, while 63 characters go the passphrase way.
  if (keyText.size() == profiles::kPreSharedKeyCapacity) {
    // 64 characters are the key itself in hexadecimal.
    const std::vector<std::uint8_t> key = security::DecodeHexBytes(keyText, kPairwiseKeySize);
    ReleaseStatus(library_.ContextConfigWpaEx(adapter_.get(), 1, std::nullopt, ssid, key));
  } else {
    // The passphrase ends at its first NUL, as the library reads text.
    const std::string passphrase = std::string(keyText.substr(0, std::min(keyText.find('\0'), keyText.size())));
    ReleaseStatus(library_.ContextConfigWpaEx(adapter_.get(), 1, std::string_view(passphrase), ssid, {}));
  }
  Set8021xValues();
  ReleaseStatus(library_.AdapterAuthenticate(adapter_.get(), 0));
}

// Sends the stored credentials in the form method_ calls for, to an adapter or to a credentials
// request. True means only that the library returned a status context; its number is not read, so
// whether the network accepts them shows in a later poll.
bool SupplicantSession::ConfigureCredentials(AcContext context) {
  AcContext status = kNoContext;
  switch (method_) {
    case EapMethod::kLeap:
      status = library_.ContextConfigLeapCredentials(context, userName_, userPassword_);
      break;
    case EapMethod::kMd5:
      status = library_.ContextConfigMd5Credentials(context, userName_, userPassword_);
      break;
    case EapMethod::kPeap:
    case EapMethod::kTtls: {
      // Holds views and pointers into the session's members, so it is built anew for each call and
      // not kept.
      AcTunnelCredentials credentials;
      credentials.identity = identity_;
      credentials.serverThumbprint = ServerThumbprintArgument();
      credentials.clientThumbprint = clientThumbprint_.byteCount != 0 ? &clientThumbprint_ : nullptr;
      credentials.innerMethod = innerMethod_;
      credentials.tunnelUser = userName_;
      credentials.tunnelPassword = userPassword_;
      credentials.serverName = serverName_;
      status = method_ == EapMethod::kPeap ? library_.ContextConfigPeapCredentials(context, credentials)
                                           : library_.ContextConfigTtlsCredentials(context, credentials);
      break;
    }
    case EapMethod::kTls: {
      AcTlsCredentials credentials;
      credentials.identity = identity_;
      credentials.serverThumbprint = ServerThumbprintArgument();
      credentials.clientThumbprint = clientThumbprint_.byteCount != 0 ? &clientThumbprint_ : nullptr;
      credentials.serverName = serverName_;
      status = library_.ContextConfigTlsCredentials(context, credentials);
      break;
    }
    case EapMethod::kNone:
      return false;
  }
  const bool ok = status != kNoContext;
  ReleaseStatus(status);
  return ok;
}

// Asks the adapter once. The answer is either a credentials request, met with stored credentials,
// or a status that is turned into a verdict. queried is set only after an answer came, which keeps
// a poll without one apart from a poll without a verdict.
PollOutcome SupplicantSession::PollSupplicant() {
  PollOutcome outcome;
  if (!adapter_) return outcome;
  AcHandle answer(library_, library_.AdapterQuery(adapter_.get(), 0));
  if (!answer) return outcome;
  outcome.queried = true;

  if (library_.ContextType(answer.get()) == kAcContextCredentialsRequest) {
    outcome.credentialsRequest = true;
    outcome.credentialsKind = library_.CredentialsNumber(answer.get());
    if (outcome.credentialsKind == kAcCredentialsIdentity) {
      // The network asked for an identity: answer in LEAP form until the
      // next activation.
      method_ = EapMethod::kLeap;
      ConfigureCredentials(answer.get());
    } else if (outcome.credentialsKind == kAcCredentialsLeap || outcome.credentialsKind == kAcCredentialsPeap) {
      ConfigureCredentials(answer.get());
    }
    if (!ConfigureCredentials(answer.get())) return outcome;  // the handle releases the request
  }

  // A request carries a status number too: one that tells of a rejection
  // is answered on the adapter as well.
  outcome.statusNumber = library_.StatusNumber(answer.get());
  // Number 61 or 62 sends the credentials to the adapter, not to the answer, which is released
  // when this method returns.
  if (outcome.statusNumber == AcStatus8021xClientIdentityRejected ||
      outcome.statusNumber == AcStatus8021xClientPasswordRejected) {
    ConfigureCredentials(adapter_.get());
  }
  outcome.verdict = VerdictOfPoll(outcome, method_);
  // A poll without a verdict leaves the last one standing: after number 30, an unlisted number
  // still leaves report_ at kAccepted until BeginReport clears it.
  if (outcome.verdict != AuthenticationVerdict::kNone) report_.verdict = outcome.verdict;
  return outcome;
}

// Failures on the card's side, such as kCredentialsTooLong, give false, since the network has
// refused nothing.
bool IsCredentialRejection(AuthenticationVerdict verdict) {
  return verdict == AuthenticationVerdict::kIdentityRejected || verdict == AuthenticationVerdict::kPasswordRejected ||
         verdict == AuthenticationVerdict::kCertificateRejected;
}

AuthenticationVerdict VerdictOfPoll(const PollOutcome& outcome, EapMethod method) {
  // A request still waits for an answer, so even one that carries number 62 gives no verdict.
  if (outcome.credentialsRequest) return AuthenticationVerdict::kNone;
  switch (outcome.statusNumber) {
    case AcStatusSuccess:
      return AuthenticationVerdict::kAccepted;
    case AcStatus8021xClientIdentityRejected:
      return AuthenticationVerdict::kIdentityRejected;
    case AcStatus8021xClientPasswordRejected:
      // EAP-TLS presents a certificate and no password, so the same number 62 is read as a
      // rejected certificate.
      return method == EapMethod::kTls ? AuthenticationVerdict::kCertificateRejected
                                       : AuthenticationVerdict::kPasswordRejected;
    case kAcStatusCredentialsTooLong:
      return AuthenticationVerdict::kCredentialsTooLong;
    case kAcStatusMethodNotCarried:
      return AuthenticationVerdict::kMethodNotCarried;
    case kAcStatusClientCertificateMissing:
      return AuthenticationVerdict::kClientCertificateMissing;
    default:
      return AuthenticationVerdict::kNone;
  }
}

}  // namespace tessaly::dot1x
