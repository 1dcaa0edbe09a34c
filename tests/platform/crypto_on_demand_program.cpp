// Linked as the shipped programs are, with no libcrypto of its own: does
// one thing in FOLDER and tells whether libcrypto was mapped before and
// after it.
//   crypto_on_demand_program ACTION FOLDER
// prints "before: absent|present", "result: ok|failed", "after: absent|present".
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>

#include "cardline/port_credentials_codec.h"
#include "dot1x/certificates.h"
#include "platform/data_protection.h"
#include "security/key_rules.h"

namespace {

bool CryptoMapped() {
  std::ifstream maps("/proc/self/maps");
  std::string line;
  while (std::getline(maps, line)) {
    if (line.find("/libcrypto.so") != std::string::npos) return true;
  }
  return false;
}

using Action = std::function<bool(const std::filesystem::path&)>;

const std::map<std::string, Action>& Actions() {
  using tessaly::platform::DataProtection;
  static const std::map<std::string, Action> actions = {
      {"nothing", [](const std::filesystem::path&) { return true; }},
      // Asking after the key and the form of a blob handle no secret.
      {"check-key",
       [](const std::filesystem::path& folder) {
         const DataProtection protection(folder / "protect.key");
         return protection.CheckKey() == tessaly::platform::ProtectionKeyStatus::kMissing &&
                !DataProtection::IsProtectedForm(std::vector<std::uint8_t>{'T', 'P', 'S', '1'});
       }},
      {"list-empty-cert-folder",
       [](const std::filesystem::path& folder) { return tessaly::dot1x::ListCertFolder(folder).empty(); }},
      {"protect",
       [](const std::filesystem::path& folder) {
         const DataProtection protection(folder / "protect.key");
         const auto blob = protection.Protect("wpa passphrase");
         return blob && protection.Reveal(*blob) == "wpa passphrase";
       }},
      {"derive",
       [](const std::filesystem::path&) {
         return tessaly::security::DerivePassphraseKey("ThisIsAPassword", "ThisIsASSID").has_value();
       }},
      {"digest", [](const std::filesystem::path&) { return tessaly::cardline::PasswordDigest("secret").has_value(); }},
      {"list-certs",
       [](const std::filesystem::path& folder) { return tessaly::dot1x::ListCertFolder(folder).size() == 1; }},
  };
  return actions;
}

const char* Mapped(bool mapped) {
  return mapped ? "present" : "absent";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 || Actions().count(argv[1]) == 0) {
    std::fprintf(stderr, "usage: crypto_on_demand_program ACTION FOLDER\n");
    return 2;
  }
  std::printf("before: %s\n", Mapped(CryptoMapped()));
  const bool ok = Actions().at(argv[1])(argv[2]);
  std::printf("result: %s\n", ok ? "ok" : "failed");
  std::printf("after: %s\n", Mapped(CryptoMapped()));
  return 0;
}
