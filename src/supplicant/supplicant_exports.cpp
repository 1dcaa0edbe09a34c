// The supplicant library as the shared object the programs load: the C
// operations of the supplicant interface over one CardSupplicantLibrary that
// reaches the cards of the system root. Calls are serialised, so a
// caller on any thread sees one consistent library.
#include <mutex>
#include <optional>
#include <string_view>

#include "dot1x/supplicant_c_api.h"
#include "dot1x/thumbprint_record.h"
#include "supplicant/card_supplicant.h"

namespace {

using tessaly::dot1x::AcThumbprint;

// The link is declared before the library because the library keeps a reference to it. Members are
// built in this order and destroyed in reverse, so the link is there for the library's whole life.
struct Instance {
  std::mutex mutex;
  tessaly::supplicant::SystemCardLink link;
  tessaly::supplicant::CardSupplicantLibrary library{link};
};

// The one library of this object, made on first use.
Instance& TheInstance() {
  // The language runs this initialisation once even when several threads arrive together, which
  // matters because the mutex inside the instance cannot guard its own creation.
  static Instance instance;
  return instance;
}

// Runs `call` on the library under its lock.
template <typename Call>
auto With(Call call) {
  // The lock is held until `call` has returned, including any exchange with a card, so a slow card
  // holds up callers on other threads. The mutex is not recursive: `call` must not go through With
  // or an exported operation again, or it would deadlock. The result is returned by value, so
  // nothing refers into the library once the lock is gone.
  Instance& instance = TheInstance();
  std::lock_guard<std::mutex> lock(instance.mutex);
  return call(instance.library);
}

// Building a string_view from a null pointer is undefined, so null becomes an empty view; the
// library therefore cannot tell a null argument from "". The view borrows the caller's characters
// and must not outlive the call.
std::string_view Text(const char* text) {
  return text != nullptr ? std::string_view(text) : std::string_view();
}

// A null record stands for "no thumbprint given" and stays distinct from a decoded one: it ends up
// as a null pointer in the credentials.
std::optional<AcThumbprint> Print(const std::uint8_t* record) {
  if (record == nullptr) return std::nullopt;
  return tessaly::dot1x::DecodeThumbprintRecord(record);
}

// The pointer leads into the optional itself, so pass a named object that lives as long as the
// pointer is used, not a temporary.
const AcThumbprint* PointerTo(const std::optional<AcThumbprint>& print) {
  return print ? &*print : nullptr;
}

// PEAP and TTLS take the same arguments; `configure` is the library's call.
template <typename Configure>
AcContextId ConfigureTunnel(Configure configure, AcContextId context, const char* identity,
                            const uint8_t* serverThumbprint, const uint8_t* clientThumbprint, int32_t innerMethod,
                            const char* tunnelUser, const char* tunnelPassword, const char* serverName, int32_t flagA,
                            int32_t flagB) {
  // These are named locals because the credentials below hold pointers into them; they have to
  // last until the library call at the end has returned. Decoding works on the caller's memory
  // alone and so needs no lock.
  const auto server = Print(serverThumbprint);
  const auto client = Print(clientThumbprint);
  // The values are matched by position. Several neighbours share a type (the two thumbprints, the
  // texts, the two flags), so a swapped pair would still compile.
  const tessaly::dot1x::AcTunnelCredentials credentials{Text(identity),
                                                        PointerTo(server),
                                                        PointerTo(client),
                                                        innerMethod,
                                                        Text(tunnelUser),
                                                        Text(tunnelPassword),
                                                        Text(serverName),
                                                        flagA,
                                                        flagB};
  // The credentials are views and pointers into this frame and the caller's arguments, so whatever
  // the library keeps after the call has to be its own copy.
  return With([&](auto& library) { return configure(library, context, credentials); });
}

}  // namespace

extern "C" {

AcContextId AcGlobalOpenContextA(const char* modelName) {
  return With([&](auto& library) { return library.GlobalOpenContext(Text(modelName)); });
}

int32_t AcContextType(AcContextId context) {
  return With([&](auto& library) { return library.ContextType(context); });
}

// The C interface has no bool, so the outcome becomes 1 for released and 0 otherwise.
int32_t AcContextRelease(AcContextId context) {
  return With([&](auto& library) { return library.ContextRelease(context) ? 1 : 0; });
}

AcContextId AcIterateAdapters(AcContextId global) {
  return With([&](auto& library) { return library.IterateAdapters(global); });
}

// The lock covers one step, not a whole iteration, so calls from other threads may fall between
// two steps. The adapters still to hand out are kept in the iterator's own context.
AcContextId AcIterateAdaptersNext(AcContextId iterator) {
  return With([&](auto& library) { return library.IterateAdaptersNext(iterator); });
}

AcContextId AcAdapterGetMacAddress(AcContextId adapter, uint8_t* mac) {
  return With([&](auto& library) {
    // The address starts as zeros and is copied out whatever the status says, so after a failure
    // the caller's buffer may be overwritten with zeros. Callers must judge by the returned
    // status, not by the bytes. A null `mac` skips only the copy; otherwise the buffer needs room
    // for a whole MacAddress.
    tessaly::dot1x::MacAddress address{};
    const AcContextId status = library.AdapterGetMacAddress(adapter, address);
    if (mac != nullptr) std::copy(address.begin(), address.end(), mac);
    return status;
  });
}

int32_t AcStatusNumber(AcContextId statusOrRequest) {
  return With([&](auto& library) { return library.StatusNumber(statusOrRequest); });
}

AcContextId AcContextCopyHandle(AcContextId adapter) {
  return With([&](auto& library) { return library.ContextCopyHandle(adapter); });
}

AcContextId AcAdapterSet8021xValues(AcContextId adapter, int32_t a, int32_t b, int32_t c, int32_t d) {
  return With([&](auto& library) { return library.AdapterSet8021xValues(adapter, a, b, c, d); });
}

AcContextId AcContextConfigWpa(AcContextId adapter, int32_t enable) {
  return With([&](auto& library) { return library.ContextConfigWpa(adapter, enable); });
}

AcContextId AcContextConfigWpaEx(AcContextId adapter, int32_t enable, const char* passphrase, const char* ssid,
                                 const uint8_t* key, uint32_t keyBytes) {
  // Unlike the texts that go through Text, a null passphrase stays distinct from an empty one, so
  // the library can tell "none given" from "".
  const std::optional<std::string_view> phrase =
      passphrase != nullptr ? std::optional<std::string_view>(passphrase) : std::nullopt;
  // A null key gives an empty span whatever `keyBytes` says, as a span with a length over a null
  // pointer would be invalid. For a non-null key the caller vouches for the length.
  const std::span<const std::uint8_t> keyView = key != nullptr ? std::span(key, keyBytes) : std::span<const uint8_t>();
  return With([&](auto& library) { return library.ContextConfigWpaEx(adapter, enable, phrase, Text(ssid), keyView); });
}

AcContextId AcContextConfigResumption(AcContextId adapter, int32_t mode) {
  return With([&](auto& library) { return library.ContextConfigResumption(adapter, mode); });
}

AcContextId AcContextConfigLeapCredentialsA(AcContextId context, const char* user, const char* password) {
  return With([&](auto& library) { return library.ContextConfigLeapCredentials(context, Text(user), Text(password)); });
}

AcContextId AcContextConfigMd5CredentialsA(AcContextId context, const char* user, const char* password) {
  return With([&](auto& library) { return library.ContextConfigMd5Credentials(context, Text(user), Text(password)); });
}

AcContextId AcContextConfigPeapCredentialsA(AcContextId context, const char* identity, const uint8_t* serverThumbprint,
                                            const uint8_t* clientThumbprint, int32_t innerMethod,
                                            const char* tunnelUser, const char* tunnelPassword, const char* serverName,
                                            int32_t flagA, int32_t flagB) {
  // The lambda only picks the library operation; ConfigureTunnel decodes the arguments, takes the
  // lock and then runs it, so the lambda must not lock again.
  return ConfigureTunnel([](auto& library, AcContextId on,
                            const auto& credentials) { return library.ContextConfigPeapCredentials(on, credentials); },
                         context, identity, serverThumbprint, clientThumbprint, innerMethod, tunnelUser, tunnelPassword,
                         serverName, flagA, flagB);
}

AcContextId AcContextConfigTTLSCredentialsA(AcContextId context, const char* identity, const uint8_t* serverThumbprint,
                                            const uint8_t* clientThumbprint, int32_t innerMethod,
                                            const char* tunnelUser, const char* tunnelPassword, const char* serverName,
                                            int32_t flagA, int32_t flagB) {
  return ConfigureTunnel([](auto& library, AcContextId on,
                            const auto& credentials) { return library.ContextConfigTtlsCredentials(on, credentials); },
                         context, identity, serverThumbprint, clientThumbprint, innerMethod, tunnelUser, tunnelPassword,
                         serverName, flagA, flagB);
}

AcContextId AcContextConfigTLSCredentialsA(AcContextId context, const char* identity, const uint8_t* serverThumbprint,
                                           const uint8_t* clientThumbprint, const char* serverName, int32_t flagA,
                                           int32_t flagB) {
  // TLS has no inner method and no tunnel user or password, hence its own structure instead of
  // ConfigureTunnel. The same lifetime rule holds: both optionals must outlast the call below.
  const auto server = Print(serverThumbprint);
  const auto client = Print(clientThumbprint);
  const tessaly::dot1x::AcTlsCredentials credentials{
      Text(identity), PointerTo(server), PointerTo(client), Text(serverName), flagA, flagB};
  return With([&](auto& library) { return library.ContextConfigTlsCredentials(context, credentials); });
}

AcContextId AcAdapterAuthenticate(AcContextId adapter, int32_t flags) {
  return With([&](auto& library) { return library.AdapterAuthenticate(adapter, flags); });
}

AcContextId AcAdapterAuthenticateStop(AcContextId adapter) {
  return With([&](auto& library) { return library.AdapterAuthenticateStop(adapter); });
}

AcContextId AcAdapterQuery(AcContextId adapter, int32_t flags) {
  return With([&](auto& library) { return library.AdapterQuery(adapter, flags); });
}

int32_t AcCredentialsNumber(AcContextId request) {
  return With([&](auto& library) { return library.CredentialsNumber(request); });
}

}  // extern "C"
