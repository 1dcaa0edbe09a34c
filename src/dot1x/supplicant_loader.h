#pragma once
// Finds and loads the outside supplicant library: a shared object offering
// the operations of supplicant_c_api.h as C functions. The library is looked
// for as TESSALY_SUPPLICANT names it, else next to the running program, else
// in the library folder of the installed tree. One that is missing, cannot be
// loaded or lacks any operation is not used: the session then runs over a
// library that offers nothing, so it never selects an adapter and the
// supplicant counts as not available.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "dot1x/supplicant_library.h"

namespace tessaly::dot1x {

inline constexpr char kSupplicantFileName[] = "libtessaly-supplicant.so";
inline constexpr char kSupplicantVariable[] = "TESSALY_SUPPLICANT";

// TESSALY_SUPPLICANT when set and not empty; otherwise kSupplicantFileName in
// the folder of `program` (normally the running program), or when none lies
// there, the one in the installed tree's library folder (lib/tessaly).
std::filesystem::path SupplicantLibraryFile(const std::filesystem::path& program);
// The same for the running program (/proc/self/exe).
std::filesystem::path SupplicantLibraryFile();

enum class SupplicantLoadStatus { kLoaded, kNoFile, kNotLoadable, kOperationMissing };

struct SupplicantLoad {
  SupplicantLoadStatus status = SupplicantLoadStatus::kNoFile;
  // Never null: the loaded library, or one that offers nothing.
  std::unique_ptr<SupplicantLibrary> library;
  // When not loaded: one short line naming the file and the cause.
  std::string problem;

  bool Loaded() const { return status == SupplicantLoadStatus::kLoaded; }
};

SupplicantLoad LoadSupplicantLibrary(const std::filesystem::path& file);

// Loads the library on the first operation asked of it (or on Load), so a
// run that never authenticates, such as one status query, never maps it.
// `file` is asked for then too; empty: SupplicantLibraryFile().
class LazySupplicantLibrary final : public SupplicantLibrary {
 public:
  explicit LazySupplicantLibrary(std::filesystem::path file) : file_(std::move(file)) {}

  // The load, made now unless it was made already.
  const SupplicantLoad& Load();
  // Whether a load was made (whatever its outcome).
  bool Tried() const { return load_.has_value(); }

  AcContext GlobalOpenContext(std::string_view modelName) override { return Loaded().GlobalOpenContext(modelName); }
  std::int32_t ContextType(AcContext context) override { return Loaded().ContextType(context); }
  bool ContextRelease(AcContext context) override { return Loaded().ContextRelease(context); }
  AcContext IterateAdapters(AcContext global) override { return Loaded().IterateAdapters(global); }
  AcContext IterateAdaptersNext(AcContext iterator) override { return Loaded().IterateAdaptersNext(iterator); }
  AcContext AdapterGetMacAddress(AcContext adapter, MacAddress& mac) override {
    return Loaded().AdapterGetMacAddress(adapter, mac);
  }
  std::int32_t StatusNumber(AcContext statusOrRequest) override { return Loaded().StatusNumber(statusOrRequest); }
  AcContext ContextCopyHandle(AcContext adapter) override { return Loaded().ContextCopyHandle(adapter); }
  AcContext AdapterSet8021xValues(AcContext adapter, std::int32_t a, std::int32_t b, std::int32_t c,
                                  std::int32_t d) override {
    return Loaded().AdapterSet8021xValues(adapter, a, b, c, d);
  }
  AcContext ContextConfigWpa(AcContext adapter, std::int32_t enable) override {
    return Loaded().ContextConfigWpa(adapter, enable);
  }
  AcContext ContextConfigWpaEx(AcContext adapter, std::int32_t enable, std::optional<std::string_view> passphrase,
                               std::string_view ssid, std::span<const std::uint8_t> key) override {
    return Loaded().ContextConfigWpaEx(adapter, enable, passphrase, ssid, key);
  }
  AcContext ContextConfigResumption(AcContext adapter, std::int32_t mode) override {
    return Loaded().ContextConfigResumption(adapter, mode);
  }
  AcContext ContextConfigLeapCredentials(AcContext context, std::string_view user, std::string_view password) override {
    return Loaded().ContextConfigLeapCredentials(context, user, password);
  }
  AcContext ContextConfigMd5Credentials(AcContext context, std::string_view user, std::string_view password) override {
    return Loaded().ContextConfigMd5Credentials(context, user, password);
  }
  AcContext ContextConfigPeapCredentials(AcContext context, const AcTunnelCredentials& credentials) override {
    return Loaded().ContextConfigPeapCredentials(context, credentials);
  }
  AcContext ContextConfigTtlsCredentials(AcContext context, const AcTunnelCredentials& credentials) override {
    return Loaded().ContextConfigTtlsCredentials(context, credentials);
  }
  AcContext ContextConfigTlsCredentials(AcContext context, const AcTlsCredentials& credentials) override {
    return Loaded().ContextConfigTlsCredentials(context, credentials);
  }
  AcContext AdapterAuthenticate(AcContext adapter, std::int32_t flags) override {
    return Loaded().AdapterAuthenticate(adapter, flags);
  }
  AcContext AdapterAuthenticateStop(AcContext adapter) override { return Loaded().AdapterAuthenticateStop(adapter); }
  AcContext AdapterQuery(AcContext adapter, std::int32_t flags) override {
    return Loaded().AdapterQuery(adapter, flags);
  }
  std::int32_t CredentialsNumber(AcContext request) override { return Loaded().CredentialsNumber(request); }

 private:
  SupplicantLibrary& Loaded() { return *Load().library; }

  std::filesystem::path file_;
  std::optional<SupplicantLoad> load_;
};

// What the session talks to when no library could be loaded: every
// operation gives none, so no global context opens.
class AbsentSupplicantLibrary final : public SupplicantLibrary {
 public:
  AcContext GlobalOpenContext(std::string_view) override { return kNoContext; }
  std::int32_t ContextType(AcContext) override { return kAcContextNone; }
  bool ContextRelease(AcContext) override { return false; }
  AcContext IterateAdapters(AcContext) override { return kNoContext; }
  AcContext IterateAdaptersNext(AcContext) override { return kNoContext; }
  AcContext AdapterGetMacAddress(AcContext, MacAddress&) override { return kNoContext; }
  std::int32_t StatusNumber(AcContext) override { return 0; }
  AcContext ContextCopyHandle(AcContext) override { return kNoContext; }
  AcContext AdapterSet8021xValues(AcContext, std::int32_t, std::int32_t, std::int32_t, std::int32_t) override {
    return kNoContext;
  }
  AcContext ContextConfigWpa(AcContext, std::int32_t) override { return kNoContext; }
  AcContext ContextConfigWpaEx(AcContext, std::int32_t, std::optional<std::string_view>, std::string_view,
                               std::span<const std::uint8_t>) override {
    return kNoContext;
  }
  AcContext ContextConfigResumption(AcContext, std::int32_t) override { return kNoContext; }
  AcContext ContextConfigLeapCredentials(AcContext, std::string_view, std::string_view) override { return kNoContext; }
  AcContext ContextConfigMd5Credentials(AcContext, std::string_view, std::string_view) override { return kNoContext; }
  AcContext ContextConfigPeapCredentials(AcContext, const AcTunnelCredentials&) override { return kNoContext; }
  AcContext ContextConfigTtlsCredentials(AcContext, const AcTunnelCredentials&) override { return kNoContext; }
  AcContext ContextConfigTlsCredentials(AcContext, const AcTlsCredentials&) override { return kNoContext; }
  AcContext AdapterAuthenticate(AcContext, std::int32_t) override { return kNoContext; }
  AcContext AdapterAuthenticateStop(AcContext) override { return kNoContext; }
  AcContext AdapterQuery(AcContext, std::int32_t) override { return kNoContext; }
  std::int32_t CredentialsNumber(AcContext) override { return 0; }
};

}  // namespace tessaly::dot1x
