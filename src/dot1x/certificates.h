#pragma once
// The certificate stores 802.1X choices come from: the personal store (client
// certificates) and the trusted roots (issuers the server may be checked
// against). Each store is a folder of PEM, DER or PKCS#12 files; a
// certificate is remembered only by its SHA-1 thumbprint, never copied.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tessaly::dot1x {

enum class CertStore { Personal, TrustedRoot };

// What the windows and the command line show of one certificate. Texts are
// UTF-8; a missing value is none.
struct CertDescription {
  std::optional<std::string> subjectName;   // subject's common name
  std::optional<std::string> issuerName;    // issuer's common name
  std::optional<std::string> expiry;        // "YYYY-MM-DD", as stored (no local-time shift)
  std::optional<std::string> friendlyName;  // the file's friendly name (PKCS#12 or PEM alias)
  std::vector<std::uint8_t> thumbprint;     // SHA-1 of the DER encoding

  bool operator==(const CertDescription&) const = default;
};

inline constexpr std::size_t kSha1Bytes = 20;
// A friendly name is shown with at most this many bytes.
inline constexpr std::size_t kMaxFriendlyNameDisplayBytes = 150;
// Files larger than this are not certificates anyone meant to put here.
inline constexpr std::uintmax_t kMaxCertFileBytes = std::uintmax_t{4} * 1024 * 1024;
inline constexpr std::string_view kAnyTrustedCaText = "- Any Trusted CA -";
inline constexpr std::string_view kSystemTrustedRootFolder = "/etc/ssl/certs";

// certs/my/ under the system root; certs/root/ when that folder exists, else
// the system's trusted certificates.
std::filesystem::path CertStoreFolder(CertStore store);

// Every certificate in the folder's files, files in name order, certificates
// in file order; a certificate present twice (a bundle next to its single
// files) is listed once. Files that are not certificates are skipped; a
// missing folder gives an empty list.
std::vector<CertDescription> ListCertFolder(const std::filesystem::path& folder);
std::vector<CertDescription> ListCertStore(CertStore store);
// The folder's certificates with this thumbprint (every one when it is
// empty) as PEM text, each once; empty when none is found.
std::string CertFolderPem(const std::filesystem::path& folder, std::span<const std::uint8_t> thumbprint);

// A personal certificate and its private key as PEM, for a supplicant that
// proves itself with them: the certificate first, then the other
// certificates of its file (a chain); the key unencrypted (PKCS#8). The key
// text is wiped when the object goes.
struct CertWithKeyPem {
  std::string certificates;
  std::string privateKey;

  CertWithKeyPem() = default;
  CertWithKeyPem(CertWithKeyPem&&) = default;
  CertWithKeyPem& operator=(CertWithKeyPem&&) = default;
  CertWithKeyPem(const CertWithKeyPem&) = delete;
  CertWithKeyPem& operator=(const CertWithKeyPem&) = delete;
  ~CertWithKeyPem();
};

// The certificate with this thumbprint and its key from the first file of
// the folder (name order) that holds both: a PEM file with the certificate
// and an unencrypted key, or a PKCS#12 bundle without a password. None when
// no file does.
std::optional<CertWithKeyPem> CertWithKeyInFolder(const std::filesystem::path& folder,
                                                  std::span<const std::uint8_t> thumbprint);

// The first personal certificate with this thumbprint, or none.
std::optional<CertDescription> FindPersonalCert(std::span<const std::uint8_t> thumbprint);

// The friendly name as shown: at most 150 bytes, never cutting a character.
std::string FriendlyNameDisplay(const CertDescription& cert);

// The four values of the certificate labels (issued to, issued by, expiry,
// friendly name); all empty for none, so a removed certificate shows only
// the labels' names.
struct CertLabelValues {
  std::string issuedTo;
  std::string issuedBy;
  std::string expiry;
  std::string friendlyName;
};
CertLabelValues LabelValues(const std::optional<CertDescription>& cert);

// The certificate selection's "is this the current one" rule: a value the
// current description lacks matches anything, except that friendly-name and
// thumbprint sizes must agree.
bool MatchesCurrent(const CertDescription& current, const CertDescription& candidate);

// One entry of the issuer list: its text and the certificate behind it
// (none for "- Any Trusted CA -").
struct IssuerEntry {
  std::string text;
  std::optional<CertDescription> cert;
};

// "- Any Trusted CA -" first, then one entry per root (issuer name, else
// friendly name, else empty) sorted by text without regard to case; equal
// texts keep the store's order.
std::vector<IssuerEntry> IssuerList(const std::vector<CertDescription>& roots);

// "Thumbprint" as lowercase hex, two digits per byte.
std::string ThumbprintHex(std::span<const std::uint8_t> thumbprint);

}  // namespace tessaly::dot1x
