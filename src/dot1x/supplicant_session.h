#pragma once
// The utility's side of 802.1X, WPA and WPA2: finds the card among the
// supplicant library's adapters, says whether the library is available, and
// configures and starts one authentication per activation. One per process,
// used from the user-interface thread only.
#include <cstdint>
#include <string>
#include <string_view>

#include "dot1x/supplicant_library.h"
#include "profiles/connect_request.h"

namespace tessaly::driver {
class OidChannel;
}

namespace tessaly::dot1x {

// Where the session learns the card's own MAC address (the driver, normally).
class CardAddressSource {
 public:
  virtual ~CardAddressSource() = default;
  virtual bool ReadCardAddress(MacAddress& mac) = 0;
};

// Reads OID_802_3_CURRENT_ADDRESS through the OID channel.
class OidChannelCardAddress final : public CardAddressSource {
 public:
  explicit OidChannelCardAddress(driver::OidChannel& channel) : channel_(channel) {}
  bool ReadCardAddress(MacAddress& mac) override;

 private:
  driver::OidChannel& channel_;
};

// The one-time password dialog of a soft-token PEAP profile. However it is
// closed, the two texts it returns are used for this activation.
struct OneTimePasswordAnswer {
  std::string tunnelIdentity;
  std::string tunnelPassword;
};

class OneTimePasswordPrompt {
 public:
  virtual ~OneTimePasswordPrompt() = default;
  virtual OneTimePasswordAnswer Ask(std::string_view tunnelIdentity) = 0;
};

enum class EapMethod { kNone, kLeap, kMd5, kPeap, kTls, kTtls };

// 128-byte text buffers: 127 characters and the terminator.
inline constexpr std::size_t kSessionTextCapacity = 127;
inline constexpr std::int32_t kCipherLevelAvailable = 6;

// EAP method of an 802.1X method code; none for an unknown code.
EapMethod MethodOfAuthenProtocol(profiles::Dot1xMethod authenProtocol);
// AcContextConfigResumption mode of a session resumption code (any unknown: 1).
std::int32_t ResumptionMode(profiles::SessionResumption sessionResumption);

// What a poll's answer says of the authentication under way: nothing yet,
// the network's word on the credentials, or a failure of the card itself.
enum class AuthenticationVerdict {
  kNone,  // no answer, a request being answered, or a number that ends nothing
  kAccepted,
  kIdentityRejected,
  kPasswordRejected,
  kCertificateRejected,       // a TLS network refused the client certificate
  kCredentialsTooLong,        // the library could not hand them to the card
  kMethodNotCarried,          // the card cannot use the method
  kClientCertificateMissing,  // the card holds no such certificate with its key
};

// The network refused what the user gave (identity, password or certificate).
bool IsCredentialRejection(AuthenticationVerdict verdict);

// What one poll saw, so a caller can report progress.
struct PollOutcome {
  bool queried = false;  // there was an adapter and an answer
  bool credentialsRequest = false;
  std::int32_t credentialsKind = kAcCredentialsUnspecified;
  std::int32_t statusNumber = 0;  // of the answer; 0 when there was none or a request went unanswered
  AuthenticationVerdict verdict = AuthenticationVerdict::kNone;
};

// The verdict of a poll's answer under `method`. A request carries no
// verdict: it is answered, and a later poll tells. TLS sends no password, so
// a rejected password under TLS is the certificate.
AuthenticationVerdict VerdictOfPoll(const PollOutcome& outcome, EapMethod method);

// The latest verdict of the latest authentication the session started; the
// number counts the authentications started, so a caller can tell one that
// began after a moment it noted.
struct AuthenticationReport {
  std::uint64_t authentication = 0;
  AuthenticationVerdict verdict = AuthenticationVerdict::kNone;
};

class SupplicantSession final {
 public:
  SupplicantSession(SupplicantLibrary& library, CardAddressSource& cardAddress, OneTimePasswordPrompt& otpPrompt);
  ~SupplicantSession();
  SupplicantSession(const SupplicantSession&) = delete;
  SupplicantSession& operator=(const SupplicantSession&) = delete;

  void OpenGlobal();
  // True when the card's adapter was found on the first pass. A pass that
  // needed a reopen of the global context leaves the session not available
  // until the next call.
  bool SelectAdapter();
  void ReleaseAdapter();
  void ReleaseGlobal();

  bool IsAvailable() const { return available_; }
  std::int32_t CipherLevel() const { return available_ ? kCipherLevelAvailable : 0; }
  bool HasGlobalContext() const { return static_cast<bool>(global_); }
  bool HasAdapterContext() const { return static_cast<bool>(adapter_); }

  void StopAuthentication();
  void Set8021xValues();
  void Start8021xSession(const profiles::ConnectRequest& request);
  void StartPskSession(const profiles::ConnectRequest& request);

  // Configures the session's credentials on a context (adapter or request)
  // by the current method; true when the library returned a status.
  bool ConfigureCredentials(AcContext context);
  // The profile's server thumbprint when it asks for the server to be
  // checked, even an empty one (any trusted root); none otherwise.
  const AcThumbprint* ServerThumbprintArgument() const { return checkServer_ ? &serverThumbprint_ : nullptr; }
  // One 2-second poll while SupplicantInUse is set.
  PollOutcome PollSupplicant();
  AuthenticationReport LastReport() const { return report_; }

  EapMethod method() const { return method_; }

 private:
  bool SelectPass();
  void ReleaseStatus(AcContext status) { AcHandle(library_, status).Reset(); }
  void ClearCredentials();
  // A new authentication: its number, and no verdict yet.
  void BeginReport();

  SupplicantLibrary& library_;
  CardAddressSource& cardAddress_;
  OneTimePasswordPrompt& otpPrompt_;

  AcHandle global_;
  AcHandle adapter_;
  bool available_ = false;

  EapMethod method_ = EapMethod::kNone;
  std::int32_t innerMethod_ = 0;
  std::string identity_;
  std::string password_;
  std::string tunnelIdentity_;
  std::string tunnelPassword_;
  std::string serverName_;
  // The user name and password in use: MD5 answers with identity and
  // password, the tunnelled methods with the tunnel identity and password.
  std::string userName_;
  std::string userPassword_;
  AcThumbprint clientThumbprint_;
  AcThumbprint serverThumbprint_;
  bool checkServer_ = false;
  AuthenticationReport report_;
};

}  // namespace tessaly::dot1x
