#pragma once
// Certificates made for a test with OpenSSL and written into store folders
// as PEM, DER or PKCS#12; each writer returns the DER bytes it wrote.
#include <openssl/evp.h>
#include <openssl/x509.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tessaly::testing {

struct KeyFree {
  void operator()(EVP_PKEY* key) const;
};
struct CertFree {
  void operator()(X509* cert) const;
};
using Key = std::unique_ptr<EVP_PKEY, KeyFree>;
using Cert = std::unique_ptr<X509, CertFree>;

// Every certificate made here expires at this time, shown as kExpiry.
inline constexpr const char* kNotAfter = "20301231235959Z";
inline constexpr const char* kExpiry = "2030-12-31";

Key NewKey();

// A certificate for `key` with subject CN `commonName` (none: only an
// organisation), signed by `signer` (none: by itself).
Cert MakeCert(EVP_PKEY* key, const std::optional<std::string>& commonName, X509* signer = nullptr,
              EVP_PKEY* signerKey = nullptr, long serial = 1);

std::vector<std::uint8_t> Der(X509* cert);

// The thumbprint computed apart from the code under test: SHA-1 over the
// DER bytes that were written.
std::vector<std::uint8_t> Sha1(const std::vector<std::uint8_t>& der);

void WriteBytes(const std::filesystem::path& file, const std::string& bytes);

// PEM; with an alias the certificate is written as a trusted certificate
// carrying it as its friendly name.
std::vector<std::uint8_t> WritePem(const std::filesystem::path& file, X509* cert, const char* alias = nullptr);
std::vector<std::uint8_t> WriteDer(const std::filesystem::path& file, X509* cert);
// PEM text of a certificate, or of a key (unencrypted).
std::string PemText(X509* cert);
std::string PemText(EVP_PKEY* key);
// The certificate followed by its key, unencrypted, in one PEM file.
std::vector<std::uint8_t> WritePemWithKey(const std::filesystem::path& file, X509* cert, EVP_PKEY* key);
// A null password gives a bundle with no password at all.
std::vector<std::uint8_t> WritePkcs12(const std::filesystem::path& file, X509* cert, EVP_PKEY* key,
                                      const char* friendlyName, const char* password);

}  // namespace tessaly::testing
