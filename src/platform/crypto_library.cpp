/*
 * Loads libcrypto at run time and fills a table of its calls. Crypto() does this once per process
 * through LoadForProcess, which reports a failure; LoadCryptoLibrary does the work for whatever
 * library name it is given and hands back either the full table or a problem text.
 */
#include "platform/crypto_library.h"

#include <openssl/opensslv.h>

#include <cerrno>
#include <cstdio>

#include "platform/loaded_symbol.h"

namespace tessaly::platform {

// Two macros are needed because # does not expand its argument: the outer one first turns
// OPENSSL_SHLIB_VERSION into its number, so 3 gives "libcrypto.so.3".
#define TESSALY_CRYPTO_TEXT(token) #token
#define TESSALY_CRYPTO_SONAME(version) "libcrypto.so." TESSALY_CRYPTO_TEXT(version)
const char kCryptoLibraryName[] = TESSALY_CRYPTO_SONAME(OPENSSL_SHLIB_VERSION);
#undef TESSALY_CRYPTO_SONAME
#undef TESSALY_CRYPTO_TEXT

namespace {

// Each member is named as the call it holds.
void BindAll(SymbolBinder& bind, CryptoCalls& calls) {
// A member added to CryptoCalls without a line here stays null even when loading succeeds.
#define TESSALY_BIND(call) bind(#call, calls.call)
  TESSALY_BIND(ASN1_STRING_to_UTF8);
  TESSALY_BIND(ASN1_TIME_to_tm);
  TESSALY_BIND(BIO_ctrl);
  TESSALY_BIND(BIO_free);
  TESSALY_BIND(BIO_new);
  TESSALY_BIND(BIO_new_mem_buf);
  TESSALY_BIND(BIO_s_mem);
  TESSALY_BIND(BIO_s_secmem);
  TESSALY_BIND(CRYPTO_free);
  TESSALY_BIND(CRYPTO_memcmp);
  TESSALY_BIND(EVP_CIPHER_CTX_ctrl);
  TESSALY_BIND(EVP_CIPHER_CTX_free);
  TESSALY_BIND(EVP_CIPHER_CTX_new);
  TESSALY_BIND(EVP_DecryptFinal_ex);
  TESSALY_BIND(EVP_DecryptInit_ex);
  TESSALY_BIND(EVP_DecryptUpdate);
  TESSALY_BIND(EVP_Digest);
  TESSALY_BIND(EVP_EncryptFinal_ex);
  TESSALY_BIND(EVP_EncryptInit_ex);
  TESSALY_BIND(EVP_EncryptUpdate);
  TESSALY_BIND(EVP_PKEY_free);
  TESSALY_BIND(EVP_aes_256_gcm);
  TESSALY_BIND(EVP_sha1);
  TESSALY_BIND(EVP_sha256);
  TESSALY_BIND(MD4);
  TESSALY_BIND(OPENSSL_sk_pop_free);
  TESSALY_BIND(PEM_read_bio_PrivateKey);
  TESSALY_BIND(PEM_read_bio_X509_AUX);
  TESSALY_BIND(PEM_write_bio_PrivateKey);
  TESSALY_BIND(PEM_write_bio_X509);
  TESSALY_BIND(PKCS12_free);
  TESSALY_BIND(PKCS12_parse);
  TESSALY_BIND(PKCS5_PBKDF2_HMAC_SHA1);
  TESSALY_BIND(RAND_bytes);
  TESSALY_BIND(X509_NAME_ENTRY_get_data);
  TESSALY_BIND(X509_NAME_get_entry);
  TESSALY_BIND(X509_NAME_get_index_by_NID);
  TESSALY_BIND(X509_alias_get0);
  TESSALY_BIND(X509_check_private_key);
  TESSALY_BIND(X509_free);
  TESSALY_BIND(X509_get0_notAfter);
  TESSALY_BIND(X509_get_issuer_name);
  TESSALY_BIND(X509_get_subject_name);
  TESSALY_BIND(d2i_PKCS12);
  TESSALY_BIND(d2i_X509);
  TESSALY_BIND(i2d_X509);
#undef TESSALY_BIND
}

CryptoLoad LoadForProcess() {
  CryptoLoad load = LoadCryptoLibrary(kCryptoLibraryName);
  if (!load.calls) {
    std::fprintf(stderr,
                 "%s: %s; secrets cannot be protected or revealed, keys cannot be derived and certificates "
                 "cannot be read\n",
                 program_invocation_short_name, load.problem.c_str());
  }
  return load;
}

}  // namespace

CryptoLoad LoadCryptoLibrary(const char* libraryName) {
  CryptoLoad load;
  CryptoCalls calls;
  // The calls are bound into a local table and copied to the result only when no problem came
  // back, so a caller never sees a half-filled one.
  const std::string problem = LoadLibraryCalls(libraryName, [&calls](SymbolBinder& bind) { BindAll(bind, calls); });
  if (!problem.empty()) {
    load.problem = "OpenSSL's " + problem;
    return load;
  }
  load.calls = calls;
  return load;
}

const CryptoCalls* Crypto() {
  // The static is set up once, even with several threads asking; a failure is kept as well, so
  // there is no second try and no second message.
  static const CryptoLoad load = LoadForProcess();
  return load.calls ? &*load.calls : nullptr;
}

}  // namespace tessaly::platform
