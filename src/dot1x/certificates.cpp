/*
 * Reads certificates and private keys from the files of a folder, in PEM, DER or PKCS#12 form, and
 * identifies each certificate by the SHA-1 of its DER encoding. A file passes from FilesByName
 * through ReadSmallFile and CertsIn to Describe; ForEachCertOnce runs that path for listing and
 * PEM export, while CertWithKeyInFolder walks the files itself because it needs the key beside the
 * certificate. OpenSSL is reached through the table of platform::Crypto(), which may be null. What
 * cannot be read is skipped without a report.
 */
#include "dot1x/certificates.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>
#include <memory>
#include <system_error>

#include "platform/ascii_case.h"
#include "platform/crypto_library.h"
#include "platform/hex_text.h"
#include "platform/machine_state.h"
#include "platform/system_root.h"
#include "platform/utf8_text.h"

namespace tessaly::dot1x {
namespace {

using platform::CryptoCalls;
using platform::CryptoFree;
using BioPtr = std::unique_ptr<BIO, CryptoFree<&CryptoCalls::BIO_free>>;
using X509Ptr = std::unique_ptr<X509, CryptoFree<&CryptoCalls::X509_free>>;
using Pkcs12Ptr = std::unique_ptr<PKCS12, CryptoFree<&CryptoCalls::PKCS12_free>>;
using KeyPtr = std::unique_ptr<EVP_PKEY, CryptoFree<&CryptoCalls::EVP_PKEY_free>>;
// sk_X509_pop_free and OPENSSL_free, which are macros.
struct CertStackFree {
  // Frees the certificates in the stack as well as the stack itself, so nothing may keep a pointer
  // to one of them. The table is not checked for null: a stack can only have come from a loaded
  // library.
  void operator()(STACK_OF(X509) * stack) const {
    const CryptoCalls* crypto = platform::Crypto();
    crypto->OPENSSL_sk_pop_free(ossl_check_X509_sk_type(stack), ossl_check_X509_freefunc_type(crypto->X509_free));
  }
};
using CertStackPtr = std::unique_ptr<STACK_OF(X509), CertStackFree>;
// Buffers that OpenSSL allocated must go back through its own free function, not delete.
struct OpenSslBytesFree {
  void operator()(unsigned char* bytes) const { platform::Crypto()->CRYPTO_free(bytes, OPENSSL_FILE, OPENSSL_LINE); }
};
using OpenSslBytes = std::unique_ptr<unsigned char, OpenSslBytesFree>;

// Stops before the block's label on purpose, so that certificate, trusted certificate and key
// blocks all match.
constexpr std::string_view kPemMarker = "-----BEGIN";

std::optional<std::string> CommonName(const CryptoCalls& crypto, const X509_NAME* name) {
  if (name == nullptr) return std::nullopt;
  // -1 starts the search at the first entry, so a name with several common names gives its first
  // one.
  const int index = crypto.X509_NAME_get_index_by_NID(name, NID_commonName, -1);
  if (index < 0) return std::nullopt;
  // The entry and its data still belong to the certificate's name and must not be freed; the UTF-8
  // copy made below is ours.
  const ASN1_STRING* data = crypto.X509_NAME_ENTRY_get_data(crypto.X509_NAME_get_entry(name, index));
  unsigned char* utf8 = nullptr;
  const int length = crypto.ASN1_STRING_to_UTF8(&utf8, data);
  if (length < 0) return std::nullopt;
  const OpenSslBytes owned(utf8);
  return std::string(reinterpret_cast<const char*>(utf8), static_cast<std::size_t>(length));
}

std::optional<std::string> ExpiryText(const CryptoCalls& crypto, const X509* cert) {
  std::tm time{};
  if (crypto.ASN1_TIME_to_tm(crypto.X509_get0_notAfter(cert), &time) != 1) return std::nullopt;
  char text[40];
  // tm_year counts from 1900 and tm_mon from 0, so 130 and 0 with day 15 give 2030-01-15. The date
  // is in UTC and can differ from the local one by a day.
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", time.tm_year + 1900, time.tm_mon + 1, time.tm_mday);
  return std::string(text);
}

// None when the DER encoding or its hash cannot be made: such a certificate
// is left out, as one whose hash property cannot be read.
std::optional<CertDescription> Describe(const CryptoCalls& crypto, X509* cert) {
  // A null pointer makes i2d_X509 allocate the buffer; with any other value it would write to that
  // address.
  unsigned char* der = nullptr;
  const int derLength = crypto.i2d_X509(cert, &der);
  if (derLength <= 0) return std::nullopt;
  const OpenSslBytes ownedDer(der);
  CertDescription description;
  // EVP_Digest writes straight into this vector, so it needs its full size beforehand.
  description.thumbprint.resize(kSha1Bytes);
  unsigned int hashLength = 0;
  if (crypto.EVP_Digest(der, static_cast<std::size_t>(derLength), description.thumbprint.data(), &hashLength,
                        crypto.EVP_sha1(), nullptr) != 1 ||
      hashLength != kSha1Bytes) {
    return std::nullopt;
  }
  // From here on a missing part just leaves its field unset; the certificate is still listed.
  description.subjectName = CommonName(crypto, crypto.X509_get_subject_name(cert));
  description.issuerName = CommonName(crypto, crypto.X509_get_issuer_name(cert));
  description.expiry = ExpiryText(crypto, cert);
  int aliasLength = 0;
  // The alias is the friendly name kept with a trusted PEM block or a PKCS#12 bundle. Its bytes
  // belong to the certificate and are not zero-terminated by contract, hence the copy by length.
  if (const unsigned char* alias = crypto.X509_alias_get0(cert, &aliasLength); alias != nullptr && aliasLength > 0) {
    description.friendlyName.emplace(reinterpret_cast<const char*>(alias), static_cast<std::size_t>(aliasLength));
  }
  return description;
}

std::vector<X509Ptr> PemCerts(const CryptoCalls& crypto, const std::string& content) {
  std::vector<X509Ptr> certs;
  // The BIO reads `content` in place, so the string must outlive it. The loop ends at the first
  // null result and keeps the certificates read up to then.
  const BioPtr bio(crypto.BIO_new_mem_buf(content.data(), static_cast<int>(content.size())));
  if (!bio) return certs;
  // PEM_read_bio_X509_AUX also takes "TRUSTED CERTIFICATE" blocks with their alias.
  while (X509* cert = crypto.PEM_read_bio_X509_AUX(bio.get(), nullptr, nullptr, nullptr)) certs.emplace_back(cert);
  return certs;
}

std::vector<X509Ptr> DerOrPkcs12Certs(const CryptoCalls& crypto, const std::string& content) {
  std::vector<X509Ptr> certs;
  const auto* bytes = reinterpret_cast<const unsigned char*>(content.data());
  const auto* cursor = bytes;
  // Plain DER is tried first; a PKCS#12 bundle does not parse as a certificate and falls through
  // to the second attempt.
  if (X509Ptr cert(crypto.d2i_X509(nullptr, &cursor, static_cast<long>(content.size()))); cert) {
    certs.push_back(std::move(cert));
    return certs;
  }
  // d2i functions move the cursor they are given, so the second attempt sets it back to the first
  // byte.
  cursor = bytes;
  const Pkcs12Ptr bundle(crypto.d2i_PKCS12(nullptr, &cursor, static_cast<long>(content.size())));
  if (!bundle) return certs;
  EVP_PKEY* rawKey = nullptr;
  X509* rawCert = nullptr;
  STACK_OF(X509)* rawChain = nullptr;
  // An empty password also opens a bundle saved with no password at all.
  if (crypto.PKCS12_parse(bundle.get(), "", &rawKey, &rawCert, &rawChain) != 1) return certs;
  // PKCS12_parse hands over ownership of all three objects. The key and the chain are held here
  // just to be freed; the bundle's own certificate is what is returned.
  const KeyPtr key(rawKey);
  const CertStackPtr chain(rawChain);
  if (rawCert != nullptr) certs.emplace_back(rawCert);
  return certs;
}

std::optional<std::string> ReadSmallFile(const std::filesystem::path& file) {
  std::error_code error;
  // The error_code overloads keep a file that vanishes or cannot be examined from throwing; it
  // counts as unreadable, like an empty or oversized one.
  if (!std::filesystem::is_regular_file(file, error)) return std::nullopt;
  const auto size = std::filesystem::file_size(file, error);
  if (error || size == 0 || size > kMaxCertFileBytes) return std::nullopt;
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (!in.good() && !in.eof()) return std::nullopt;
  return content;
}

std::vector<X509Ptr> CertsIn(const CryptoCalls& crypto, const std::string& content) {
  if (content.find(kPemMarker) != std::string::npos) return PemCerts(crypto, content);
  return DerOrPkcs12Certs(crypto, content);
}

// Directory order is unspecified, so sorting is what makes "the first file" the same on each run.
// A folder that does not exist gives an empty list.
std::vector<std::filesystem::path> FilesByName(const std::filesystem::path& folder) {
  std::vector<std::filesystem::path> files;
  std::error_code error;
  for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    files.push_back(it->path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

// Calls `visit` with every certificate of the folder's files (files in name
// order) and its description, a certificate present twice only once.
template <typename Visit>
void ForEachCertOnce(const std::filesystem::path& folder, Visit visit) {
  // Thumbprints already visited. With the same certificate in a.pem and b.pem, the description,
  // friendly name included, comes from a.pem.
  std::vector<std::vector<std::uint8_t>> seen;
  for (const auto& file : FilesByName(folder)) {
    const auto content = ReadSmallFile(file);
    if (!content) continue;
    // Loaded only once there is a file to read.
    const CryptoCalls* crypto = platform::Crypto();
    if (crypto == nullptr) return;
    for (const auto& cert : CertsIn(*crypto, *content)) {
      auto description = Describe(*crypto, cert.get());
      if (!description || std::find(seen.begin(), seen.end(), description->thumbprint) != seen.end()) continue;
      // The thumbprint must be copied before the description is moved into `visit`.
      seen.push_back(description->thumbprint);
      // The X509 pointer is valid only during this call, as `certs` of the current file owns it.
      visit(*crypto, cert.get(), std::move(*description));
    }
  }
}

// Compares lengths too, so an empty thumbprint matches nothing here, whereas CertFolderPem takes
// it to mean every certificate.
bool HasThumbprint(const CryptoCalls& crypto, X509* cert, std::span<const std::uint8_t> thumbprint) {
  const auto description = Describe(crypto, cert);
  return description && std::equal(description->thumbprint.begin(), description->thumbprint.end(), thumbprint.begin(),
                                   thumbprint.end());
}

// Never asks for a password: an encrypted key is simply not read.
int NoPassword(char*, int, int, void*) {
  // Passing no callback at all would make OpenSSL fall back to its own prompt on the terminal.
  return 0;
}

KeyPtr PrivateKeyIn(const CryptoCalls& crypto, const std::string& content) {
  if (content.find(kPemMarker) != std::string::npos) {
    const BioPtr bio(crypto.BIO_new_mem_buf(content.data(), static_cast<int>(content.size())));
    // Skips the blocks that are not a key.
    return KeyPtr(bio ? crypto.PEM_read_bio_PrivateKey(bio.get(), nullptr, NoPassword, nullptr) : nullptr);
  }
  // Without a PEM marker a PKCS#12 bundle is the one form that can yield a key; a bare DER
  // certificate fails to parse here and gives none.
  const auto* cursor = reinterpret_cast<const unsigned char*>(content.data());
  const Pkcs12Ptr bundle(crypto.d2i_PKCS12(nullptr, &cursor, static_cast<long>(content.size())));
  EVP_PKEY* rawKey = nullptr;
  X509* rawCert = nullptr;
  STACK_OF(X509)* rawChain = nullptr;
  if (!bundle || crypto.PKCS12_parse(bundle.get(), "", &rawKey, &rawCert, &rawChain) != 1) return nullptr;
  // The certificate and chain are not needed, but they are ours after the parse and have to be
  // freed.
  const X509Ptr cert(rawCert);
  const CertStackPtr chain(rawChain);
  return KeyPtr(rawKey);
}

// What a memory BIO holds, as text (BIO_get_mem_data, a macro).
std::string BioText(const CryptoCalls& crypto, BIO* bio) {
  // BIO_ctrl points `data` into the BIO's own memory, so the text is copied before the BIO goes
  // away.
  char* data = nullptr;
  const long size = crypto.BIO_ctrl(bio, BIO_CTRL_INFO, 0, &data);
  return size > 0 ? std::string(data, static_cast<std::size_t>(size)) : std::string();
}

// An unset current value accepts any candidate; a set one needs an equal value and rejects an
// unset candidate.
bool OptionalMatches(const std::optional<std::string>& current, const std::optional<std::string>& candidate) {
  return !current || current == candidate;
}

}  // namespace

std::filesystem::path CertStoreFolder(CertStore store) {
  // Personal certificates are the user's; trusted roots the machine's.
  if (store == CertStore::Personal) return platform::SystemRoot() / "certs" / "my";
  // The machine's own folder replaces the system's as soon as it exists. An empty one still
  // counts, and then there are no trusted roots.
  const auto roots = platform::MachineStateFolder() / "certs" / "root";
  std::error_code error;
  if (std::filesystem::is_directory(roots, error)) return roots;
  return std::filesystem::path(kSystemTrustedRootFolder);
}

std::vector<CertDescription> ListCertFolder(const std::filesystem::path& folder) {
  std::vector<CertDescription> descriptions;
  ForEachCertOnce(folder, [&](const CryptoCalls&, X509*, CertDescription description) {
    descriptions.push_back(std::move(description));
  });
  return descriptions;
}

std::string CertFolderPem(const std::filesystem::path& folder, std::span<const std::uint8_t> thumbprint) {
  std::string pem;
  ForEachCertOnce(folder, [&](const CryptoCalls& crypto, X509* cert, const CertDescription& description) {
    // An empty thumbprint selects all certificates, whose PEM blocks are joined into one text.
    const bool wanted = thumbprint.empty() || std::equal(description.thumbprint.begin(), description.thumbprint.end(),
                                                         thumbprint.begin(), thumbprint.end());
    if (!wanted) return;
    const BioPtr bio(crypto.BIO_new(crypto.BIO_s_mem()));
    if (!bio || crypto.PEM_write_bio_X509(bio.get(), cert) != 1) return;
    pem += BioText(crypto, bio.get());
  });
  return pem;
}

// The body runs before the members are destroyed, so the key text is zeroed while the string still
// owns its buffer.
CertWithKeyPem::~CertWithKeyPem() {
  ::explicit_bzero(privateKey.data(), privateKey.size());
}

std::optional<CertWithKeyPem> CertWithKeyInFolder(const std::filesystem::path& folder,
                                                  std::span<const std::uint8_t> thumbprint) {
  // Repeats are not skipped as in ForEachCertOnce: if a.pem holds the certificate alone and b.pem
  // holds it with its key, a.pem is passed over and b.pem gives the result.
  for (const auto& file : FilesByName(folder)) {
    const auto content = ReadSmallFile(file);
    if (!content) continue;
    const CryptoCalls* crypto = platform::Crypto();
    if (crypto == nullptr) return std::nullopt;
    std::vector<X509Ptr> certs = CertsIn(*crypto, *content);
    const auto wanted = std::find_if(certs.begin(), certs.end(), [&](const X509Ptr& cert) {
      return HasThumbprint(*crypto, cert.get(), thumbprint);
    });
    if (wanted == certs.end()) continue;
    const KeyPtr key = PrivateKeyIn(*crypto, *content);
    // A file may hold a key that belongs to another certificate; the search then goes on with the
    // next file.
    if (!key || crypto->X509_check_private_key(wanted->get(), key.get()) != 1) continue;
    const BioPtr certBio(crypto->BIO_new(crypto->BIO_s_mem()));
    // The secure heap's buffer is wiped when it is freed.
    const BioPtr keyBio(crypto->BIO_new(crypto->BIO_s_secmem()));
    if (!certBio || !keyBio || crypto->PEM_write_bio_X509(certBio.get(), wanted->get()) != 1 ||
        crypto->PEM_write_bio_PrivateKey(keyBio.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr) != 1) {
      continue;
    }
    // The wanted certificate was written first and the file's others follow it, so a chain starts
    // with the one the key belongs to. The pointers are compared, not the contents.
    for (const auto& other : certs) {
      if (other != *wanted) crypto->PEM_write_bio_X509(certBio.get(), other.get());
    }
    CertWithKeyPem found;
    found.certificates = BioText(*crypto, certBio.get());
    found.privateKey = BioText(*crypto, keyBio.get());
    return found;
  }
  return std::nullopt;
}

std::vector<CertDescription> ListCertStore(CertStore store) {
  return ListCertFolder(CertStoreFolder(store));
}

std::optional<CertDescription> FindPersonalCert(std::span<const std::uint8_t> thumbprint) {
  for (auto& cert : ListCertStore(CertStore::Personal)) {
    // Both lengths have to agree as well, so an empty thumbprint finds no certificate.
    if (std::equal(cert.thumbprint.begin(), cert.thumbprint.end(), thumbprint.begin(), thumbprint.end())) {
      return std::move(cert);
    }
  }
  return std::nullopt;
}

std::string FriendlyNameDisplay(const CertDescription& cert) {
  return cert.friendlyName ? platform::CutUtf8(*cert.friendlyName, kMaxFriendlyNameDisplayBytes) : std::string();
}

CertLabelValues LabelValues(const std::optional<CertDescription>& cert) {
  if (!cert) return {};
  // The values are positional: issued to, issued by, expiry, friendly name.
  return {cert->subjectName.value_or(std::string()), cert->issuerName.value_or(std::string()),
          cert->expiry.value_or(std::string()), FriendlyNameDisplay(*cert)};
}

// Expiry, issuer and subject count only where `current` has them. The friendly name and thumbprint
// must also agree in length, an unset name counting as length 0: a current choice without a
// friendly name does not match a candidate named "Work", and one without a thumbprint does not
// match a certificate that Describe made, which has one.
bool MatchesCurrent(const CertDescription& current, const CertDescription& candidate) {
  const auto bytesMatch = [](const std::optional<std::string>& a, const std::optional<std::string>& b) {
    return a.value_or(std::string()).size() == b.value_or(std::string()).size() && (!a || a == b);
  };
  return OptionalMatches(current.expiry, candidate.expiry) &&
         OptionalMatches(current.issuerName, candidate.issuerName) &&
         OptionalMatches(current.subjectName, candidate.subjectName) &&
         bytesMatch(current.friendlyName, candidate.friendlyName) &&
         current.thumbprint.size() == candidate.thumbprint.size() &&
         (current.thumbprint.empty() || current.thumbprint == candidate.thumbprint);
}

std::vector<IssuerEntry> IssuerList(const std::vector<CertDescription>& roots) {
  std::vector<IssuerEntry> entries;
  entries.reserve(roots.size());
  for (const auto& root : roots) {
    entries.push_back({root.issuerName ? *root.issuerName : FriendlyNameDisplay(root), root});
  }
  // A stable sort keeps roots whose texts differ only in case in the order they came in.
  std::stable_sort(entries.begin(), entries.end(), [](const IssuerEntry& a, const IssuerEntry& b) {
    return platform::CompareIgnoringCase(a.text, b.text) < 0;
  });
  // Inserted after the sort so that it stays on top whatever the names are; it carries no
  // certificate, which sets it apart from a real root.
  entries.insert(entries.begin(), IssuerEntry{std::string(kAnyTrustedCaText), std::nullopt});
  return entries;
}

std::string ThumbprintHex(std::span<const std::uint8_t> thumbprint) {
  return platform::LowerHex(thumbprint);
}

}  // namespace tessaly::dot1x
