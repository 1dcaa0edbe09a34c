/*
 * Makes P-256 keys and X.509 certificates in memory and writes them to files. A test takes a key
 * from NewKey, passes it to MakeCert and hands the result to a writer; PEM and PKCS#12 forms are
 * built in a memory BIO and copied out by BioText. Writers return Der(cert), which Sha1 turns into
 * the thumbprint to expect.
 */
#include "support/test_certs.h"

#include <openssl/bio.h>
#include <openssl/pem.h>
#include <openssl/pkcs12.h>

#include <fstream>

namespace tessaly::testing {
namespace {

namespace fs = std::filesystem;

struct BioFree {
  void operator()(BIO* bio) const { BIO_free(bio); }
};
struct Pkcs12Free {
  void operator()(PKCS12* bundle) const { PKCS12_free(bundle); }
};
using Bio = std::unique_ptr<BIO, BioFree>;

// Length -1 takes the value up to its first NUL; location -1 with set 0 appends it as a new RDN,
// so the order of calls is the order in the name.
void AddName(X509_NAME* name, const char* field, const std::string& value) {
  X509_NAME_add_entry_by_txt(name, field, MBSTRING_UTF8, reinterpret_cast<const unsigned char*>(value.c_str()), -1, -1,
                             0);
}

std::string BioText(BIO* bio) {
  char* data = nullptr;
  // Only lends a pointer into the BIO's own buffer, so the bytes are copied before the BIO is
  // freed.
  const long length = BIO_get_mem_data(bio, &data);
  return std::string(data, static_cast<std::size_t>(length));
}

}  // namespace

void KeyFree::operator()(EVP_PKEY* key) const {
  EVP_PKEY_free(key);
}
void CertFree::operator()(X509* cert) const {
  X509_free(cert);
}

Key NewKey() {
  return Key(EVP_EC_gen("P-256"));
}

Cert MakeCert(EVP_PKEY* key, const std::optional<std::string>& commonName, X509* signer, EVP_PKEY* signerKey,
              long serial) {
  Cert cert(X509_new());
  // The field counts from zero: 2 means version 3.
  X509_set_version(cert.get(), 2);
  ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), serial);
  X509_gmtime_adj(X509_getm_notBefore(cert.get()), 0);
  ASN1_TIME_set_string(X509_getm_notAfter(cert.get()), kNotAfter);
  X509_NAME* subject = X509_get_subject_name(cert.get());
  AddName(subject, "O", "Tessaly Tests");
  if (commonName) AddName(subject, "CN", *commonName);
  // Copies the name, so the subject has to be complete by now. A signer passed without its
  // `signerKey` would give that issuer's name over a signature by `key`.
  X509_set_issuer_name(cert.get(), signer != nullptr ? X509_get_subject_name(signer) : subject);
  X509_set_pubkey(cert.get(), key);
  // Signed last because the signature covers the fields set above.
  X509_sign(cert.get(), signerKey != nullptr ? signerKey : key, EVP_sha256());
  return cert;
}

std::vector<std::uint8_t> Der(X509* cert) {
  unsigned char* bytes = nullptr;
  // With `bytes` null the call allocates the buffer, which OPENSSL_free has to release.
  const int length = i2d_X509(cert, &bytes);
  std::vector<std::uint8_t> der(bytes, bytes + length);
  OPENSSL_free(bytes);
  return der;
}

std::vector<std::uint8_t> Sha1(const std::vector<std::uint8_t>& der) {
  std::vector<std::uint8_t> hash(EVP_MAX_MD_SIZE);
  unsigned int length = 0;
  EVP_Digest(der.data(), der.size(), hash.data(), &length, EVP_sha1(), nullptr);
  hash.resize(length);
  return hash;
}

void WriteBytes(const fs::path& file, const std::string& bytes) {
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << bytes;
}

std::vector<std::uint8_t> WritePem(const fs::path& file, X509* cert, const char* alias) {
  const Bio bio(BIO_new(BIO_s_mem()));
  if (alias != nullptr) {
    // Sets the alias on the caller's certificate, where it stays. Only the AUX form writes it out,
    // and Der leaves it out, so the returned bytes do not depend on it.
    X509_alias_set1(cert, reinterpret_cast<const unsigned char*>(alias), -1);
    PEM_write_bio_X509_AUX(bio.get(), cert);
  } else {
    PEM_write_bio_X509(bio.get(), cert);
  }
  WriteBytes(file, BioText(bio.get()));
  return Der(cert);
}

std::vector<std::uint8_t> WriteDer(const fs::path& file, X509* cert) {
  const auto der = Der(cert);
  WriteBytes(file, std::string(der.begin(), der.end()));
  return der;
}

std::string PemText(X509* cert) {
  const Bio bio(BIO_new(BIO_s_mem()));
  PEM_write_bio_X509(bio.get(), cert);
  return BioText(bio.get());
}

std::string PemText(EVP_PKEY* key) {
  const Bio bio(BIO_new(BIO_s_mem()));
  PEM_write_bio_PrivateKey(bio.get(), key, nullptr, nullptr, 0, nullptr, nullptr);
  return BioText(bio.get());
}

std::vector<std::uint8_t> WritePemWithKey(const fs::path& file, X509* cert, EVP_PKEY* key) {
  WriteBytes(file, PemText(cert) + PemText(key));
  return Der(cert);
}

std::vector<std::uint8_t> WritePkcs12(const fs::path& file, X509* cert, EVP_PKEY* key, const char* friendlyName,
                                      const char* password) {
  std::unique_ptr<PKCS12, Pkcs12Free> bundle(PKCS12_create(password, friendlyName, key, cert, nullptr, 0, 0, 0, 0, 0));
  const Bio bio(BIO_new(BIO_s_mem()));
  i2d_PKCS12_bio(bio.get(), bundle.get());
  WriteBytes(file, BioText(bio.get()));
  return Der(cert);
}

}  // namespace tessaly::testing
