/*
 * Encrypts secrets with AES-256-GCM under a 32-byte key kept in a file, and decrypts them again.
 * Protect, Reveal, CheckKey and PrepareKey all go through LoadKey, which reads the key file afresh
 * each time into a holder that wipes it afterwards. Protect and PrepareKey may create a missing
 * key; CheckKey and Reveal do not. No key is cached between calls.
 */
#include "platform/data_protection.h"
#include "platform/unique_fd.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <memory>
#include <system_error>

#include "platform/crypto_library.h"
#include "platform/machine_state.h"
#include "platform/system_root.h"

namespace tessaly::platform {

namespace {

constexpr std::array<std::uint8_t, 4> kFormatTag = {'T', 'P', 'S', '1'};
constexpr std::size_t kKeySize = 32;
constexpr std::size_t kNonceSize = 12;
constexpr std::size_t kTagSize = 16;
// A blob is format tag, nonce, ciphertext, then GCM tag. The overhead is 4 + 12 + 16 = 32 bytes,
// so a 5-byte secret makes a 37-byte blob.
constexpr std::size_t kOverhead = kFormatTag.size() + kNonceSize + kTagSize;

using Key = std::array<std::uint8_t, kKeySize>;

// Wipes the key from memory when it goes out of scope.
struct KeyHolder {
  Key bytes{};
  // explicit_bzero is used because a plain memset on memory about to go away may be optimized out.
  ~KeyHolder() { ::explicit_bzero(bytes.data(), bytes.size()); }
};

using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, CryptoFree<&CryptoCalls::EVP_CIPHER_CTX_free>>;

// The key file must hold exactly the key; anything else is left alone. A key
// open to more than `mode` allows is narrowed to it first (`tightened` then
// says so).
ProtectionKeyStatus ReadKey(const std::filesystem::path& file, mode_t mode, Key& key, bool& tightened) {
  // With O_NOFOLLOW a symbolic link in place of the key file fails with ELOOP, reported below as
  // malformed.
  UniqueFd fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
  if (fd.get() < 0) {
    if (errno == ENOENT) return ProtectionKeyStatus::kMissing;
    return errno == ELOOP ? ProtectionKeyStatus::kMalformed : ProtectionKeyStatus::kUnreadable;
  }
  struct stat info {};
  // The checks use the open descriptor, so they hold for the very file that is read, even if the
  // name is replaced meanwhile.
  if (::fstat(fd.get(), &info) != 0) return ProtectionKeyStatus::kUnreadable;
  if (!S_ISREG(info.st_mode) || info.st_size != static_cast<off_t>(kKeySize)) return ProtectionKeyStatus::kMalformed;
  // Only bits beyond the allowed mode count: 0640 against 0600 leaves 0040 and is narrowed, while
  // 0400 is left as it is. A failed fchmod does not stop the read; it only leaves the notice out.
  if ((info.st_mode & 0777 & ~mode) != 0 && ::fchmod(fd.get(), mode) == 0) tightened = true;
  std::size_t got = 0;
  while (got < kKeySize) {
    const ssize_t n = ::read(fd.get(), key.data() + got, kKeySize - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return ProtectionKeyStatus::kUnreadable;
    got += static_cast<std::size_t>(n);
  }
  return ProtectionKeyStatus::kReady;
}

// kAlreadyThere is no failure: another process won the race and its key is the one to use.
enum class KeyFileMade { kCreated, kAlreadyThere, kFailed };

// Writes a fresh key to a private temporary file and links it into place.
// link() never replaces an existing file, so when two processes race, both
// end up using the one that landed first.
KeyFileMade CreateKeyFile(const std::filesystem::path& file, mode_t mode) {
  // The error is not looked at here; without the folder, mkstemp below fails.
  std::error_code ec;
  if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ec);
  const CryptoCalls* crypto = Crypto();
  KeyHolder fresh;
  if (crypto == nullptr || crypto->RAND_bytes(fresh.bytes.data(), static_cast<int>(fresh.bytes.size())) != 1) {
    return KeyFileMade::kFailed;
  }

  // The temporary file sits beside the key file because link() cannot cross file systems.
  std::string temp = file.string() + ".XXXXXX";
  const int raw = ::mkstemp(temp.data());  // mkstemp creates with mode 0600
  if (raw < 0) return KeyFileMade::kFailed;
  UniqueFd fd(raw);
  bool ok = ::fchmod(fd.get(), mode) == 0;
  std::size_t put = 0;
  while (ok && put < kKeySize) {
    const ssize_t n = ::write(fd.get(), fresh.bytes.data() + put, kKeySize - put);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ok = false;
      break;
    }
    put += static_cast<std::size_t>(n);
  }
  // Mode, content and sync are all done before the link, so the final name never shows a partly
  // written key.
  ok = ok && ::fsync(fd.get()) == 0;
  // Close stands first so that it runs even when an earlier step failed.
  ok = fd.Close() && ok;
  KeyFileMade result = ok ? KeyFileMade::kCreated : KeyFileMade::kFailed;
  // errno is read before the unlink below, which could change it.
  if (ok && ::link(temp.c_str(), file.c_str()) != 0) {
    result = errno == EEXIST ? KeyFileMade::kAlreadyThere : KeyFileMade::kFailed;
  }
  ::unlink(temp.c_str());
  return result;
}

ProtectionKeyStatus LoadKey(const std::filesystem::path& keyFile, mode_t mode,
                            const DataProtection::NoticeHandler& notices, Key& key, bool create) {
  bool tightened = false;
  ProtectionKeyStatus status = ReadKey(keyFile, mode, key, tightened);
  // Only a missing file leads to a new key. A malformed or unreadable one is not replaced, since
  // blobs made under the old key could not be opened with another.
  if (status == ProtectionKeyStatus::kMissing && create) {
    const KeyFileMade made = CreateKeyFile(keyFile, mode);
    if (made == KeyFileMade::kFailed) return ProtectionKeyStatus::kUnreadable;
    // The key is read back from the file, not taken from CreateKeyFile, because after a lost race
    // the file holds the other process's key.
    status = ReadKey(keyFile, mode, key, tightened);
    if (status == ProtectionKeyStatus::kReady && made == KeyFileMade::kCreated) status = ProtectionKeyStatus::kCreated;
  }
  if (tightened && notices) notices(ProtectionNotice::kKeyPermissionsTightened);
  return status;
}

}  // namespace

// The mask caps the mode at owner read and write plus group read: 0666 becomes 0640, 0600 stays.
DataProtection::DataProtection(std::filesystem::path keyFile, NoticeHandler notices, mode_t keyMode)
    : keyFile_(std::move(keyFile)), notices_(std::move(notices)), keyMode_(keyMode & 0640) {}

DataProtection DataProtection::ForCurrentUser(NoticeHandler notices) {
  return DataProtection(ProtectKeyFile(), std::move(notices));
}

DataProtection DataProtection::ForMachineState(NoticeHandler notices) {
  return DataProtection(MachineKeyFile(), std::move(notices), MachineKeyMode(CurrentLayout()));
}

// Creates nothing, but may still narrow the key file's permissions and send the notice.
ProtectionKeyStatus DataProtection::CheckKey() const {
  KeyHolder key;
  return LoadKey(keyFile_, keyMode_, notices_, key.bytes, false);
}

ProtectionKeyStatus DataProtection::PrepareKey() const {
  KeyHolder key;
  return LoadKey(keyFile_, keyMode_, notices_, key.bytes, true);
}

// Tests size and format tag only; a damaged blob can pass and still fail in Reveal. An empty
// secret gives exactly 32 bytes, the smallest form accepted.
bool DataProtection::IsProtectedForm(std::span<const std::uint8_t> bytes) {
  return bytes.size() >= kOverhead && std::equal(kFormatTag.begin(), kFormatTag.end(), bytes.begin());
}

std::optional<std::vector<std::uint8_t>> DataProtection::Protect(std::string_view clearText) const {
  KeyHolder key;
  if (!KeyUsable(LoadKey(keyFile_, keyMode_, notices_, key.bytes, true))) return std::nullopt;
  // OpenSSL takes lengths as int. Leaving room for the overhead keeps the whole blob within the
  // limit Reveal sets.
  if (clearText.size() > static_cast<std::size_t>(INT32_MAX) - kOverhead) return std::nullopt;
  const CryptoCalls* crypto = Crypto();
  if (crypto == nullptr) return std::nullopt;

  std::vector<std::uint8_t> blob(kOverhead + clearText.size());
  std::memcpy(blob.data(), kFormatTag.data(), kFormatTag.size());
  std::uint8_t* nonce = blob.data() + kFormatTag.size();
  std::uint8_t* cipher = nonce + kNonceSize;
  std::uint8_t* tag = cipher + clearText.size();
  // The nonce must be new for each blob, as GCM loses its protection when one repeats under the
  // same key. The same text therefore gives a different blob each time.
  if (crypto->RAND_bytes(nonce, static_cast<int>(kNonceSize)) != 1) return std::nullopt;

  // The order matters: cipher, nonce length, key and nonce, format tag (null output marks it as
  // authenticated only), then the text. The GCM tag can be fetched only after the final step.
  CipherCtx ctx(crypto->EVP_CIPHER_CTX_new());
  int len = 0;
  int tail = 0;
  // The format tag is authenticated too, so a blob cannot change its format.
  if (!ctx || crypto->EVP_EncryptInit_ex(ctx.get(), crypto->EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1 ||
      crypto->EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, static_cast<int>(kNonceSize), nullptr) != 1 ||
      crypto->EVP_EncryptInit_ex(ctx.get(), nullptr, nullptr, key.bytes.data(), nonce) != 1 ||
      crypto->EVP_EncryptUpdate(ctx.get(), nullptr, &len, kFormatTag.data(), static_cast<int>(kFormatTag.size())) !=
          1 ||
      crypto->EVP_EncryptUpdate(ctx.get(), cipher, &len, reinterpret_cast<const unsigned char*>(clearText.data()),
                                static_cast<int>(clearText.size())) != 1 ||
      crypto->EVP_EncryptFinal_ex(ctx.get(), cipher + len, &tail) != 1 ||
      crypto->EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, static_cast<int>(kTagSize), tag) != 1) {
    return std::nullopt;
  }
  return blob;
}

std::optional<std::string> DataProtection::Reveal(const std::vector<std::uint8_t>& blob) const {
  if (!IsProtectedForm(blob) || blob.size() > static_cast<std::size_t>(INT32_MAX)) return std::nullopt;
  KeyHolder key;
  if (!KeyUsable(LoadKey(keyFile_, keyMode_, notices_, key.bytes, false)))
    return std::nullopt;  // no key, nothing to reveal
  const CryptoCalls* crypto = Crypto();
  if (crypto == nullptr) return std::nullopt;

  const std::uint8_t* nonce = blob.data() + kFormatTag.size();
  const std::uint8_t* cipher = nonce + kNonceSize;
  // Cannot wrap below zero, because IsProtectedForm required at least kOverhead bytes.
  const std::size_t cipherSize = blob.size() - kOverhead;
  // Copied because the control call takes a non-const pointer and the blob is const.
  std::array<std::uint8_t, kTagSize> tag{};
  std::memcpy(tag.data(), cipher + cipherSize, kTagSize);

  std::string clear(cipherSize, '\0');
  CipherCtx ctx(crypto->EVP_CIPHER_CTX_new());
  int len = 0;
  int tail = 0;
  const bool ok =
      ctx && crypto->EVP_DecryptInit_ex(ctx.get(), crypto->EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
      crypto->EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, static_cast<int>(kNonceSize), nullptr) == 1 &&
      crypto->EVP_DecryptInit_ex(ctx.get(), nullptr, nullptr, key.bytes.data(), nonce) == 1 &&
      crypto->EVP_DecryptUpdate(ctx.get(), nullptr, &len, kFormatTag.data(), static_cast<int>(kFormatTag.size())) ==
          1 &&
      crypto->EVP_DecryptUpdate(ctx.get(), reinterpret_cast<unsigned char*>(clear.data()), &len, cipher,
                                static_cast<int>(cipherSize)) == 1 &&
      crypto->EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, static_cast<int>(kTagSize), tag.data()) == 1 &&
      crypto->EVP_DecryptFinal_ex(ctx.get(), reinterpret_cast<unsigned char*>(clear.data()) + len, &tail) == 1;
  // The text is written out before the final step compares the tag, so on a mismatch (another key,
  // a changed byte) the unverified bytes are wiped and not returned.
  if (!ok) {
    ::explicit_bzero(clear.data(), clear.size());
    return std::nullopt;
  }
  return clear;
}

}  // namespace tessaly::platform
