#pragma once
// The outside 802.1X / WPA / WPA2 supplicant library, as the session sees it.
//
// Every operation returns a context (an opaque id, 0 = none) or takes one.
// Whoever receives a context releases it with ContextRelease; AcHandle does
// that on every path. Status results are contexts too: a config call that
// returns none has failed.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

namespace tessaly::dot1x {

using AcContext = std::uint64_t;
inline constexpr AcContext kNoContext = 0;

// Context types as AcContextType reports them.
enum AcContextKind : std::int32_t {
  kAcContextNone = 0,
  kAcContextAdapter = 1,
  kAcContextAdapterIterator = 2,
  kAcContextCredentialsRequest = 3,
  kAcContextGlobal = 4,
};

// Status numbers the session acts on.
inline constexpr std::int32_t AcStatusSuccess = 30;
inline constexpr std::int32_t AcStatus8021xClientIdentityRejected = 61;
inline constexpr std::int32_t AcStatus8021xClientPasswordRejected = 62;
// Failures this project's library reports about the card, not the network.
// The session leaves them alone, as every other number; tessalyctl ends an
// activation at once with the reason. Another library never sends them.
inline constexpr std::int32_t kAcStatusCredentialsTooLong = 90;        // cannot be handed to the card
inline constexpr std::int32_t kAcStatusMethodNotCarried = 91;          // the card cannot use the method
inline constexpr std::int32_t kAcStatusClientCertificateMissing = 92;  // the card holds no such certificate and key

// What a credentials request (context type 3) asks for.
enum AcCredentialsKind : std::int32_t {
  kAcCredentialsUnspecified = 0,
  kAcCredentialsIdentity = 1,
  kAcCredentialsTtls = 2,
  kAcCredentialsTls = 3,
  kAcCredentialsMd5 = 4,
  kAcCredentialsLeap = 5,
  kAcCredentialsPeap = 6,
  kAcCredentialsPeapTokenPassword = 7,
};

inline constexpr char kAcModelName[] = "KW4400";
inline constexpr std::size_t kMacAddressSize = 6;
inline constexpr std::size_t kPairwiseKeySize = 32;
using MacAddress = std::array<std::uint8_t, kMacAddressSize>;

// A certificate thumbprint as the library takes it: a 32-bit byte count
// followed by the bytes. The session holds at most 150 bytes per print.
inline constexpr std::size_t kMaxThumbprintBytes = 150;
struct AcThumbprint {
  std::uint32_t byteCount = 0;
  std::array<std::uint8_t, kMaxThumbprintBytes> bytes{};

  std::span<const std::uint8_t> view() const { return {bytes.data(), std::min<std::size_t>(byteCount, bytes.size())}; }
};

// Arguments of AcContextConfigPeapCredentialsA / AcContextConfigTTLSCredentialsA.
// A thumbprint of nullptr is "none".
struct AcTunnelCredentials {
  std::string_view identity;
  const AcThumbprint* serverThumbprint = nullptr;
  const AcThumbprint* clientThumbprint = nullptr;
  std::int32_t innerMethod = 0;
  std::string_view tunnelUser;
  std::string_view tunnelPassword;
  std::string_view serverName;
  std::int32_t flagA = 1;
  std::int32_t flagB = 1;
};

// Arguments of AcContextConfigTLSCredentialsA.
struct AcTlsCredentials {
  std::string_view identity;
  const AcThumbprint* serverThumbprint = nullptr;
  const AcThumbprint* clientThumbprint = nullptr;
  std::string_view serverName;
  std::int32_t flagA = 0;
  std::int32_t flagB = 1;
};

class SupplicantLibrary {
 public:
  virtual ~SupplicantLibrary() = default;

  // AcGlobalOpenContextA: the global context (type 4) for a card model.
  virtual AcContext GlobalOpenContext(std::string_view modelName) = 0;
  // AcContextType: 1-4, or 0 for an unknown context.
  virtual std::int32_t ContextType(AcContext context) = 0;
  // AcContextRelease: true on success.
  virtual bool ContextRelease(AcContext context) = 0;

  // AcIterateAdapters / AcIterateAdaptersNext: an iterator (type 2) over the
  // adapters the library manages; Next gives an adapter (type 1) or none.
  virtual AcContext IterateAdapters(AcContext global) = 0;
  virtual AcContext IterateAdaptersNext(AcContext iterator) = 0;
  // AcAdapterGetMacAddress: a status; number 30 means `mac` holds the address.
  virtual AcContext AdapterGetMacAddress(AcContext adapter, MacAddress& mac) = 0;
  // AcStatusNumber of a status or a request.
  virtual std::int32_t StatusNumber(AcContext statusOrRequest) = 0;
  // AcContextCopyHandle: an own handle on an adapter that outlives its iterator.
  virtual AcContext ContextCopyHandle(AcContext adapter) = 0;

  // AcAdapterSet8021xValues (the session passes 5, 10, 5, 7).
  virtual AcContext AdapterSet8021xValues(AcContext adapter, std::int32_t a, std::int32_t b, std::int32_t c,
                                          std::int32_t d) = 0;
  // AcContextConfigWpa: 1 for WPA/WPA2 handling, 0 otherwise.
  virtual AcContext ContextConfigWpa(AcContext adapter, std::int32_t enable) = 0;
  // AcContextConfigWpaEx: either a passphrase (key empty) or a 32-byte key
  // (passphrase none), with the SSID text.
  virtual AcContext ContextConfigWpaEx(AcContext adapter, std::int32_t enable,
                                       std::optional<std::string_view> passphrase, std::string_view ssid,
                                       std::span<const std::uint8_t> key) = 0;
  // AcContextConfigResumption, mode 1-5.
  virtual AcContext ContextConfigResumption(AcContext adapter, std::int32_t mode) = 0;

  // Credentials, on an adapter or on a credentials request; none = failure.
  virtual AcContext ContextConfigLeapCredentials(AcContext context, std::string_view user,
                                                 std::string_view password) = 0;
  virtual AcContext ContextConfigMd5Credentials(AcContext context, std::string_view user,
                                                std::string_view password) = 0;
  virtual AcContext ContextConfigPeapCredentials(AcContext context, const AcTunnelCredentials& credentials) = 0;
  virtual AcContext ContextConfigTtlsCredentials(AcContext context, const AcTunnelCredentials& credentials) = 0;
  virtual AcContext ContextConfigTlsCredentials(AcContext context, const AcTlsCredentials& credentials) = 0;

  // AcAdapterAuthenticate (flag 0) / AcAdapterAuthenticateStop.
  virtual AcContext AdapterAuthenticate(AcContext adapter, std::int32_t flags) = 0;
  virtual AcContext AdapterAuthenticateStop(AcContext adapter) = 0;
  // AcAdapterQuery: a credentials request (type 3) or a status.
  virtual AcContext AdapterQuery(AcContext adapter, std::int32_t flags) = 0;
  // AcCredentialsNumber: the AcCredentialsKind of a request.
  virtual std::int32_t CredentialsNumber(AcContext request) = 0;
};

// Owns one received context and releases it when it goes out of scope.
class AcHandle {
 public:
  AcHandle() = default;
  AcHandle(SupplicantLibrary& library, AcContext context) : owner_(&library), context_(context) {}
  ~AcHandle() { Reset(); }
  AcHandle(AcHandle&& other) noexcept : owner_(other.owner_), context_(std::exchange(other.context_, kNoContext)) {}
  AcHandle& operator=(AcHandle&& other) noexcept {
    if (this != &other) {
      Reset();
      owner_ = other.owner_;
      context_ = std::exchange(other.context_, kNoContext);
    }
    return *this;
  }
  AcHandle(const AcHandle&) = delete;
  AcHandle& operator=(const AcHandle&) = delete;

  AcContext get() const { return context_; }
  explicit operator bool() const { return context_ != kNoContext; }

  // Releases the context now (if any) and forgets it.
  void Reset() {
    if (context_ != kNoContext && owner_ != nullptr) owner_->ContextRelease(context_);
    context_ = kNoContext;
  }

 private:
  SupplicantLibrary* owner_ = nullptr;
  AcContext context_ = kNoContext;
};

}  // namespace tessaly::dot1x
