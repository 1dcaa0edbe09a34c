// Feeds arbitrary bytes as a file of a certificate store: the reader takes
// PEM, DER and PKCS#12 (empty password). Every certificate it finds is
// described, and the PEM written for the supplicant from the store must read
// back as the same certificates in the same order.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "dot1x/certificates.h"
#include "fuzz_support.h"

namespace {

using namespace tessaly;
using fuzz::Require;
namespace fs = std::filesystem;

// The store and the copy written from it, each a folder.
struct Stores {
  Stores() : top(fuzz::TemporaryFolder("tessaly-cert-fuzz")) {
    fs::create_directory(top / "store");
    fs::create_directory(top / "copy");
  }
  static const Stores& Instance() {
    static const Stores stores;
    return stores;
  }
  fs::path top;
};

void WriteFile(const fs::path& file, const char* data, std::size_t size) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(data, static_cast<std::streamsize>(size));
  Require(static_cast<bool>(out), "the store file is written");
}

std::vector<std::vector<std::uint8_t>> Thumbprints(const std::vector<dot1x::CertDescription>& certs) {
  std::vector<std::vector<std::uint8_t>> thumbprints;
  for (const auto& cert : certs) thumbprints.push_back(cert.thumbprint);
  return thumbprints;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const Stores& stores = Stores::Instance();
  const fs::path store = stores.top / "store";
  WriteFile(store / "cert", reinterpret_cast<const char*>(data), size);

  const std::vector<dot1x::CertDescription> certs = dot1x::ListCertFolder(store);
  for (const auto& cert : certs) {
    Require(cert.thumbprint.size() == dot1x::kSha1Bytes, "a thumbprint is a SHA-1");
    Require(dot1x::FriendlyNameDisplay(cert).size() <= dot1x::kMaxFriendlyNameDisplayBytes, "friendly name cut");
    Require(!dot1x::CertFolderPem(store, cert.thumbprint).empty(), "a listed certificate is found by thumbprint");
  }
  dot1x::IssuerList(certs);

  const std::string pem = dot1x::CertFolderPem(store, {});
  Require(pem.empty() == certs.empty(), "PEM is written exactly when certificates are listed");
  const fs::path copy = stores.top / "copy";
  WriteFile(copy / "cert.pem", pem.data(), pem.size());
  Require(Thumbprints(dot1x::ListCertFolder(copy)) == Thumbprints(certs),
          "the PEM reads back as the same certificates");
  return 0;
}
