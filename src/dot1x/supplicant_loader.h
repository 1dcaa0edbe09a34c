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
#include <string>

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
