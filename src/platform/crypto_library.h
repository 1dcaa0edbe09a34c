#pragma once
// OpenSSL's libcrypto, loaded the first time a secret or a certificate is
// handled rather than linked: it is bound in full at start (thousands of
// symbols, hundreds of kilobytes relocated), and most runs of the programs
// (a status query, a scan, --help) never touch a secret.
#include <openssl/bio.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/md4.h>
#include <openssl/pem.h>
#include <openssl/pkcs12.h>
#include <openssl/rand.h>
#include <openssl/x509.h>

#include <optional>
#include <string>

namespace tessaly::platform {

// The libcrypto calls this system makes, by their own names. Macros are
// bound as what they expand to: OPENSSL_free is CRYPTO_free,
// BIO_get_mem_data is BIO_ctrl, sk_X509_pop_free is OPENSSL_sk_pop_free.
struct CryptoCalls {
  decltype(&::ASN1_STRING_to_UTF8) ASN1_STRING_to_UTF8 = nullptr;
  decltype(&::ASN1_TIME_to_tm) ASN1_TIME_to_tm = nullptr;
  decltype(&::BIO_ctrl) BIO_ctrl = nullptr;
  decltype(&::BIO_free) BIO_free = nullptr;
  decltype(&::BIO_new) BIO_new = nullptr;
  decltype(&::BIO_new_mem_buf) BIO_new_mem_buf = nullptr;
  decltype(&::BIO_s_mem) BIO_s_mem = nullptr;
  decltype(&::BIO_s_secmem) BIO_s_secmem = nullptr;
  decltype(&::CRYPTO_free) CRYPTO_free = nullptr;
  decltype(&::CRYPTO_memcmp) CRYPTO_memcmp = nullptr;
  decltype(&::EVP_CIPHER_CTX_ctrl) EVP_CIPHER_CTX_ctrl = nullptr;
  decltype(&::EVP_CIPHER_CTX_free) EVP_CIPHER_CTX_free = nullptr;
  decltype(&::EVP_CIPHER_CTX_new) EVP_CIPHER_CTX_new = nullptr;
  decltype(&::EVP_DecryptFinal_ex) EVP_DecryptFinal_ex = nullptr;
  decltype(&::EVP_DecryptInit_ex) EVP_DecryptInit_ex = nullptr;
  decltype(&::EVP_DecryptUpdate) EVP_DecryptUpdate = nullptr;
  decltype(&::EVP_Digest) EVP_Digest = nullptr;
  decltype(&::EVP_EncryptFinal_ex) EVP_EncryptFinal_ex = nullptr;
  decltype(&::EVP_EncryptInit_ex) EVP_EncryptInit_ex = nullptr;
  decltype(&::EVP_EncryptUpdate) EVP_EncryptUpdate = nullptr;
  decltype(&::EVP_PKEY_free) EVP_PKEY_free = nullptr;
  decltype(&::EVP_aes_256_gcm) EVP_aes_256_gcm = nullptr;
  decltype(&::EVP_sha1) EVP_sha1 = nullptr;
  decltype(&::EVP_sha256) EVP_sha256 = nullptr;
  // MD4 is deprecated in OpenSSL 3, but MS-CHAP v2 is built on it.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
  decltype(&::MD4) MD4 = nullptr;
#pragma GCC diagnostic pop
  decltype(&::OPENSSL_sk_pop_free) OPENSSL_sk_pop_free = nullptr;
  decltype(&::PEM_read_bio_PrivateKey) PEM_read_bio_PrivateKey = nullptr;
  decltype(&::PEM_read_bio_X509_AUX) PEM_read_bio_X509_AUX = nullptr;
  decltype(&::PEM_write_bio_PrivateKey) PEM_write_bio_PrivateKey = nullptr;
  decltype(&::PEM_write_bio_X509) PEM_write_bio_X509 = nullptr;
  decltype(&::PKCS12_free) PKCS12_free = nullptr;
  decltype(&::PKCS12_parse) PKCS12_parse = nullptr;
  decltype(&::PKCS5_PBKDF2_HMAC_SHA1) PKCS5_PBKDF2_HMAC_SHA1 = nullptr;
  decltype(&::RAND_bytes) RAND_bytes = nullptr;
  decltype(&::X509_NAME_ENTRY_get_data) X509_NAME_ENTRY_get_data = nullptr;
  decltype(&::X509_NAME_get_entry) X509_NAME_get_entry = nullptr;
  decltype(&::X509_NAME_get_index_by_NID) X509_NAME_get_index_by_NID = nullptr;
  decltype(&::X509_alias_get0) X509_alias_get0 = nullptr;
  decltype(&::X509_check_private_key) X509_check_private_key = nullptr;
  decltype(&::X509_free) X509_free = nullptr;
  decltype(&::X509_get0_notAfter) X509_get0_notAfter = nullptr;
  decltype(&::X509_get_issuer_name) X509_get_issuer_name = nullptr;
  decltype(&::X509_get_subject_name) X509_get_subject_name = nullptr;
  decltype(&::d2i_PKCS12) d2i_PKCS12 = nullptr;
  decltype(&::d2i_X509) d2i_X509 = nullptr;
  decltype(&::i2d_X509) i2d_X509 = nullptr;
};

// The library the headers this was built with belong to.
extern const char kCryptoLibraryName[];

// What loading a libcrypto gave: every call, or why there are none.
struct CryptoLoad {
  std::optional<CryptoCalls> calls;
  std::string problem;  // empty when loaded
};

// Loads `libraryName` and binds every call; a library that lacks one is
// let go again.
CryptoLoad LoadCryptoLibrary(const char* libraryName);

// The calls of kCryptoLibraryName, loaded on the first ask and kept for the
// life of the process. Null when it cannot be loaded or lacks a call: the
// first such ask says why on stderr, and each caller fails as it does when
// its secret or certificate cannot be handled.
const CryptoCalls* Crypto();

// A deleter for unique_ptr that frees with one of the calls (only objects
// the loaded library made ever reach it).
template <auto CryptoCalls::*Free>
struct CryptoFree {
  template <typename T>
  void operator()(T* object) const {
    (Crypto()->*Free)(object);
  }
};

}  // namespace tessaly::platform
