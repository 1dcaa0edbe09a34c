/*
 * Turns a shared object on disk into a SupplicantLibrary the session can call. A path is chosen,
 * the file is opened with dlopen, and the C functions are looked up by name; only when all of this
 * works does a LoadedSupplicantLibrary take over the handle and the function table. A failure at
 * any of these steps ends in NotLoaded, whose result still carries an object that can be called.
 * The lazy wrapper goes through this once and keeps the outcome.
 */
#include "dot1x/supplicant_loader.h"

#include <dlfcn.h>

#include <cstdlib>
#include <optional>
#include <system_error>
#include <utility>
#include <vector>

#include "dot1x/supplicant_c_api.h"
#include "dot1x/thumbprint_record.h"
#include "platform/install_layout.h"

namespace tessaly::dot1x {
namespace {

// One dlopen handle, closed with its owner.
class SharedObject {
 public:
  SharedObject() = default;
  explicit SharedObject(void* handle) : handle_(handle) {}
  ~SharedObject() {
    if (handle_ != nullptr) ::dlclose(handle_);
  }
  // The source is left with null, so moving the handle into the finished library does not close it
  // twice.
  SharedObject(SharedObject&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}
  SharedObject& operator=(SharedObject&&) = delete;
  SharedObject(const SharedObject&) = delete;
  SharedObject& operator=(const SharedObject&) = delete;

  void* get() const { return handle_; }

 private:
  void* handle_ = nullptr;
};

// The library's functions, typed by their declarations in the C header.
struct Operations {
  // decltype lets the compiler check the calls in LoadedSupplicantLibrary against the C header.
  // The null defaults do not leave BindAll, which returns a table only when its lookups all
  // succeed.
  decltype(&::AcGlobalOpenContextA) globalOpenContext = nullptr;
  decltype(&::AcContextType) contextType = nullptr;
  decltype(&::AcContextRelease) contextRelease = nullptr;
  decltype(&::AcIterateAdapters) iterateAdapters = nullptr;
  decltype(&::AcIterateAdaptersNext) iterateAdaptersNext = nullptr;
  decltype(&::AcAdapterGetMacAddress) adapterGetMacAddress = nullptr;
  decltype(&::AcStatusNumber) statusNumber = nullptr;
  decltype(&::AcContextCopyHandle) contextCopyHandle = nullptr;
  decltype(&::AcAdapterSet8021xValues) adapterSet8021xValues = nullptr;
  decltype(&::AcContextConfigWpa) contextConfigWpa = nullptr;
  decltype(&::AcContextConfigWpaEx) contextConfigWpaEx = nullptr;
  decltype(&::AcContextConfigResumption) contextConfigResumption = nullptr;
  decltype(&::AcContextConfigLeapCredentialsA) contextConfigLeapCredentials = nullptr;
  decltype(&::AcContextConfigMd5CredentialsA) contextConfigMd5Credentials = nullptr;
  decltype(&::AcContextConfigPeapCredentialsA) contextConfigPeapCredentials = nullptr;
  decltype(&::AcContextConfigTTLSCredentialsA) contextConfigTtlsCredentials = nullptr;
  decltype(&::AcContextConfigTLSCredentialsA) contextConfigTlsCredentials = nullptr;
  decltype(&::AcAdapterAuthenticate) adapterAuthenticate = nullptr;
  decltype(&::AcAdapterAuthenticateStop) adapterAuthenticateStop = nullptr;
  decltype(&::AcAdapterQuery) adapterQuery = nullptr;
  decltype(&::AcCredentialsNumber) credentialsNumber = nullptr;
};

// The slot's type alone decides the cast, since dlsym knows nothing but the name; a name paired
// with another slot of the same type would go unnoticed.
template <typename Function>
bool Bind(void* handle, const char* name, Function& slot, std::string& missing) {
  slot = reinterpret_cast<Function>(::dlsym(handle, name));
  if (slot == nullptr) missing = name;
  return slot != nullptr;
}

// Every operation, or the name of the first one the library lacks.
std::optional<Operations> BindAll(void* handle, std::string& missing) {
  Operations o;
  // The && chain stops at the first failed lookup, so `missing` keeps that name: with
  // AcStatusNumber and AcAdapterQuery both absent, it holds AcStatusNumber. A field added to
  // Operations needs a line here too, or it stays null in a table that counts as complete.
  const bool all = Bind(handle, "AcGlobalOpenContextA", o.globalOpenContext, missing) &&
                   Bind(handle, "AcContextType", o.contextType, missing) &&
                   Bind(handle, "AcContextRelease", o.contextRelease, missing) &&
                   Bind(handle, "AcIterateAdapters", o.iterateAdapters, missing) &&
                   Bind(handle, "AcIterateAdaptersNext", o.iterateAdaptersNext, missing) &&
                   Bind(handle, "AcAdapterGetMacAddress", o.adapterGetMacAddress, missing) &&
                   Bind(handle, "AcStatusNumber", o.statusNumber, missing) &&
                   Bind(handle, "AcContextCopyHandle", o.contextCopyHandle, missing) &&
                   Bind(handle, "AcAdapterSet8021xValues", o.adapterSet8021xValues, missing) &&
                   Bind(handle, "AcContextConfigWpa", o.contextConfigWpa, missing) &&
                   Bind(handle, "AcContextConfigWpaEx", o.contextConfigWpaEx, missing) &&
                   Bind(handle, "AcContextConfigResumption", o.contextConfigResumption, missing) &&
                   Bind(handle, "AcContextConfigLeapCredentialsA", o.contextConfigLeapCredentials, missing) &&
                   Bind(handle, "AcContextConfigMd5CredentialsA", o.contextConfigMd5Credentials, missing) &&
                   Bind(handle, "AcContextConfigPeapCredentialsA", o.contextConfigPeapCredentials, missing) &&
                   Bind(handle, "AcContextConfigTTLSCredentialsA", o.contextConfigTtlsCredentials, missing) &&
                   Bind(handle, "AcContextConfigTLSCredentialsA", o.contextConfigTlsCredentials, missing) &&
                   Bind(handle, "AcAdapterAuthenticate", o.adapterAuthenticate, missing) &&
                   Bind(handle, "AcAdapterAuthenticateStop", o.adapterAuthenticateStop, missing) &&
                   Bind(handle, "AcAdapterQuery", o.adapterQuery, missing) &&
                   Bind(handle, "AcCredentialsNumber", o.credentialsNumber, missing);
  if (!all) return std::nullopt;
  return o;
}

// A thumbprint record for the call, or none.
class ThumbprintArgument {
 public:
  // Only the pointer decides: a print with byteCount 0 is still encoded, while nullptr stays none.
  explicit ThumbprintArgument(const AcThumbprint* print) {
    if (print != nullptr) record_ = EncodeThumbprintRecord(*print);
  }
  // Points into record_, so callers keep the object in a named local until the C call has
  // returned.
  const std::uint8_t* get() const { return record_ ? record_->data() : nullptr; }

 private:
  std::optional<std::vector<std::uint8_t>> record_;
};

// The C functions behind the session's interface: texts become
// NUL-terminated copies, thumbprints records, "none" a null pointer.
class LoadedSupplicantLibrary final : public SupplicantLibrary {
 public:
  // Holds the object open for as long as the copied function pointers are used. Contexts obtained
  // here have to be released before this library is destroyed, because ContextRelease calls into
  // the same object.
  LoadedSupplicantLibrary(SharedObject object, const Operations& operations)
      : object_(std::move(object)), ac_(operations) {}

  AcContext GlobalOpenContext(std::string_view modelName) override {
    // The temporary string lives to the end of this full expression, so its pointer is valid
    // during the call and not after. The same goes for the other temporary texts passed below.
    return ac_.globalOpenContext(std::string(modelName).c_str());
  }
  std::int32_t ContextType(AcContext context) override { return ac_.contextType(context); }
  bool ContextRelease(AcContext context) override { return ac_.contextRelease(context) != 0; }
  AcContext IterateAdapters(AcContext global) override { return ac_.iterateAdapters(global); }
  AcContext IterateAdaptersNext(AcContext iterator) override { return ac_.iterateAdaptersNext(iterator); }
  AcContext AdapterGetMacAddress(AcContext adapter, MacAddress& mac) override {
    return ac_.adapterGetMacAddress(adapter, mac.data());
  }
  std::int32_t StatusNumber(AcContext statusOrRequest) override { return ac_.statusNumber(statusOrRequest); }
  AcContext ContextCopyHandle(AcContext adapter) override { return ac_.contextCopyHandle(adapter); }
  AcContext AdapterSet8021xValues(AcContext adapter, std::int32_t a, std::int32_t b, std::int32_t c,
                                  std::int32_t d) override {
    return ac_.adapterSet8021xValues(adapter, a, b, c, d);
  }
  AcContext ContextConfigWpa(AcContext adapter, std::int32_t enable) override {
    return ac_.contextConfigWpa(adapter, enable);
  }
  AcContext ContextConfigWpaEx(AcContext adapter, std::int32_t enable, std::optional<std::string_view> passphrase,
                               std::string_view ssid, std::span<const std::uint8_t> key) override {
    // Keeps no passphrase apart from an empty one: std::nullopt becomes a null pointer, an empty
    // text a pointer to a lone NUL. The copy has a name because the next statement still needs it.
    const std::optional<std::string> phrase = passphrase ? std::optional<std::string>(*passphrase) : std::nullopt;
    return ac_.contextConfigWpaEx(adapter, enable, phrase ? phrase->c_str() : nullptr, std::string(ssid).c_str(),
                                  key.empty() ? nullptr : key.data(), static_cast<std::uint32_t>(key.size()));
  }
  AcContext ContextConfigResumption(AcContext adapter, std::int32_t mode) override {
    return ac_.contextConfigResumption(adapter, mode);
  }
  AcContext ContextConfigLeapCredentials(AcContext context, std::string_view user, std::string_view password) override {
    return ac_.contextConfigLeapCredentials(context, std::string(user).c_str(), std::string(password).c_str());
  }
  AcContext ContextConfigMd5Credentials(AcContext context, std::string_view user, std::string_view password) override {
    return ac_.contextConfigMd5Credentials(context, std::string(user).c_str(), std::string(password).c_str());
  }
  AcContext ContextConfigPeapCredentials(AcContext context, const AcTunnelCredentials& c) override {
    return Tunnel(ac_.contextConfigPeapCredentials, context, c);
  }
  AcContext ContextConfigTtlsCredentials(AcContext context, const AcTunnelCredentials& c) override {
    // Tunnel's parameter has the PEAP function's type, so this compiles only while both C
    // declarations have the same signature.
    return Tunnel(ac_.contextConfigTtlsCredentials, context, c);
  }
  AcContext ContextConfigTlsCredentials(AcContext context, const AcTlsCredentials& c) override {
    const ThumbprintArgument server(c.serverThumbprint);
    const ThumbprintArgument client(c.clientThumbprint);
    return ac_.contextConfigTlsCredentials(context, std::string(c.identity).c_str(), server.get(), client.get(),
                                           std::string(c.serverName).c_str(), c.flagA, c.flagB);
  }
  AcContext AdapterAuthenticate(AcContext adapter, std::int32_t flags) override {
    return ac_.adapterAuthenticate(adapter, flags);
  }
  AcContext AdapterAuthenticateStop(AcContext adapter) override { return ac_.adapterAuthenticateStop(adapter); }
  AcContext AdapterQuery(AcContext adapter, std::int32_t flags) override { return ac_.adapterQuery(adapter, flags); }
  std::int32_t CredentialsNumber(AcContext request) override { return ac_.credentialsNumber(request); }

 private:
  // PEAP and TTLS take the same arguments.
  static AcContext Tunnel(decltype(&::AcContextConfigPeapCredentialsA) call, AcContext context,
                          const AcTunnelCredentials& c) {
    const ThumbprintArgument server(c.serverThumbprint);
    const ThumbprintArgument client(c.clientThumbprint);
    return call(context, std::string(c.identity).c_str(), server.get(), client.get(), c.innerMethod,
                std::string(c.tunnelUser).c_str(), std::string(c.tunnelPassword).c_str(),
                std::string(c.serverName).c_str(), c.flagA, c.flagB);
  }

  SharedObject object_;
  Operations ac_;
};

// LazySupplicantLibrary dereferences the library pointer without a test, so a failed load gets an
// AbsentSupplicantLibrary and not null.
SupplicantLoad NotLoaded(SupplicantLoadStatus status, std::string problem) {
  SupplicantLoad load;
  load.status = status;
  load.library = std::make_unique<AbsentSupplicantLibrary>();
  load.problem = std::move(problem);
  return load;
}

}  // namespace

std::filesystem::path SupplicantLibraryFile(const std::filesystem::path& program) {
  // An override is returned without a check that it exists, so a wrong path ends as kNoFile in
  // LoadSupplicantLibrary and no other copy is tried. An empty value counts as unset.
  if (const char* chosen = std::getenv(kSupplicantVariable); chosen != nullptr && *chosen != '\0') return chosen;
  const std::filesystem::path beside = program.parent_path() / kSupplicantFileName;
  const std::filesystem::path installed = platform::InstalledLibraryFolder(program) / kSupplicantFileName;
  std::error_code error;
  // The installed copy is taken only if none lies beside the program. With neither present the
  // path beside it is returned, for /opt/x/tool that is /opt/x/libtessaly-supplicant.so, and the
  // problem text then names that one. With the error_code overloads a failed check counts as
  // absent and does not throw.
  if (!std::filesystem::exists(beside, error) && std::filesystem::exists(installed, error)) return installed;
  return beside;
}

std::filesystem::path SupplicantLibraryFile() {
  return SupplicantLibraryFile(platform::RunningProgram());
}

SupplicantLoad LoadSupplicantLibrary(const std::filesystem::path& file) {
  std::error_code error;
  // Symbolic links are followed, so a link to a library passes; a folder ends as kNoFile.
  if (!std::filesystem::is_regular_file(file, error)) {
    return NotLoaded(SupplicantLoadStatus::kNoFile, "no supplicant library at " + file.string());
  }
  // RTLD_NOW resolves the library's undefined symbols here, so an unmet function dependency shows
  // up as kNotLoadable and not in the middle of an authentication. RTLD_LOCAL keeps its symbols
  // from being used to resolve objects loaded later.
  SharedObject object(::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL));
  if (object.get() == nullptr) {
    // The text from dlerror may be overwritten by the next dl call, so it is read at once and
    // copied into the message.
    const char* why = ::dlerror();
    return NotLoaded(
        SupplicantLoadStatus::kNotLoadable,
        "the supplicant library " + file.string() + " cannot be loaded" + (why ? std::string(": ") + why : ""));
  }
  std::string missing;
  const std::optional<Operations> operations = BindAll(object.get(), missing);
  // Returning here closes the handle through `object`; `missing` is a copy and does not depend on
  // it.
  if (!operations) {
    return NotLoaded(SupplicantLoadStatus::kOperationMissing,
                     "the supplicant library " + file.string() + " lacks " + missing);
  }
  SupplicantLoad load;
  load.status = SupplicantLoadStatus::kLoaded;
  load.library = std::make_unique<LoadedSupplicantLibrary>(std::move(object), *operations);
  return load;
}

const SupplicantLoad& LazySupplicantLibrary::Load() {
  // A failed load is kept just like a good one, so a library put in place after the first call
  // goes unnoticed by this object. With file_ empty, the search and the reading of the environment
  // also wait until now.
  if (!load_) load_ = LoadSupplicantLibrary(file_.empty() ? SupplicantLibraryFile() : file_);
  return *load_;
}

}  // namespace tessaly::dot1x
