/*
 * Checks typed WEP and pre-shared keys, converts keys between characters, hex text and bytes, and
 * lays out the byte records for setting a key, removing one and configuring LEAP. A stored WEP key
 * passes through DecodeHexBytes and BuildKeyRecordFromBytes into FillKeyRecord, which also lays
 * out the WPA-None record. The two validators return nullopt for success and a message id for
 * failure, whereas the builders and converters that can fail return nullopt for failure. No
 * function here keeps state of its own between calls.
 */
#include "security/key_rules.h"

#include <algorithm>
#include <span>

#include "driver/ccx2_control.h"
#include "platform/byte_order.h"
#include "platform/crypto_library.h"
#include "platform/hex_text.h"

namespace tessaly::security {
namespace {

namespace str = resources::str;

// Digits are checked for the hex form alone; ASCII and unknown forms pass.
bool ValidWepText(const WepKeySlot& slot) {
  return slot.form != kWepFormHex || platform::IsHexText(slot.hexText);
}

// Lengths count characters, not key bytes: 10 or 26 hex digits encode the same 5 or 13 bytes that
// the ASCII form types directly.
bool ValidWepLength(int form, std::size_t length) {
  if (form == kWepFormAscii) return length == 5 || length == 13;
  if (form == kWepFormHex) return length == 10 || length == 26;
  return true;  // an unknown form carries no length rule
}

// One hex message serves both a wrong length and a non-digit.
resources::StringId MessageForForm(int form) {
  return form == kWepFormAscii ? str::kWepKeyAsciiLength : str::kWepKeyHexLength;
}

const std::string& TextOfForm(const WepKeySlot& slot) {
  return slot.form == kWepFormAscii ? slot.asciiText : slot.hexText;
}

// Slots count from 0 here, so 0 to 3 pass.
bool ValidSlotIndex(int slotIndex) {
  return slotIndex >= 0 && slotIndex < static_cast<int>(kWepSlotCount);
}

void WriteBroadcastBssid(MutableBytes record, std::size_t offset) {
  std::fill_n(record.begin() + static_cast<std::ptrdiff_t>(offset), 6, std::uint8_t{0xFF});
}

// NDIS_802_11_KEY: Length, KeyIndex, KeyLength, BSSID, alignment, KeyRSC, KeyMaterial.
void FillKeyRecord(MutableBytes record, std::uint32_t keyIndex, std::span<const std::uint8_t> key) {
  // Clearing first leaves the alignment bytes, KeyRSC and the tail after the key at zero, since
  // nothing below writes them.
  std::fill(record.begin(), record.end(), std::uint8_t{0});
  WriteU32Le(record, 0, static_cast<std::uint32_t>(record.size()));
  WriteU32Le(record, 4, keyIndex);
  WriteU32Le(record, 8, static_cast<std::uint32_t>(key.size()));
  WriteBroadcastBssid(record, 12);
  // Nothing bounds this copy, so the caller must supply a record of at least 32 bytes plus the key
  // length.
  std::copy(key.begin(), key.end(), record.begin() + kKeyRecordFixedSize);
}

// Slot 2 as the default gives 0x80000002. The index must already be range-checked, because a
// negative one would set the high bits.
std::uint32_t KeyIndexOf(int slotIndex, bool isDefault) {
  return static_cast<std::uint32_t>(slotIndex) | (isDefault ? kTransmitKeyBit : 0u);
}

void WriteLeapText(MutableBytes block, std::size_t textOffset, std::size_t lengthOffset, const std::string& text) {
  // Leave the last byte of the field zero so the text stays terminated.
  const std::size_t length = std::min(text.size(), kLeapTextField - 1);
  std::copy_n(text.begin(), length, block.begin() + static_cast<std::ptrdiff_t>(textOffset));
  // The length written is that of the cut text: a 300-byte name is stored as 255 bytes with length
  // 255.
  WriteU32Le(block, lengthOffset, static_cast<std::uint32_t>(length));
}

std::string ReadLeapText(Bytes block, std::size_t textOffset, std::size_t lengthOffset) {
  // The stored length comes from the block itself, so it is capped at the field size before any
  // text is read; a claimed 1000 reads 256 bytes.
  const std::size_t length = std::min<std::size_t>(ReadU32Le(block, lengthOffset), kLeapTextField);
  const auto* begin = block.data() + textOffset;
  return std::string(begin, begin + length);
}

}  // namespace

// An empty default slot fails, because length 0 fits neither known form, while other empty slots
// are accepted. A slot of unknown form passes both checks.
std::optional<resources::StringId> ValidateWepKeys(const std::array<WepKeySlot, kWepSlotCount>& slots,
                                                   int defaultIndex) {
  // An index outside 0 to 3 skips the default check, and the loop below still covers the filled
  // slots.
  if (ValidSlotIndex(defaultIndex)) {
    const WepKeySlot& chosen = slots[static_cast<std::size_t>(defaultIndex)];
    if (!ValidWepLength(chosen.form, TextOfForm(chosen).size()) || !ValidWepText(chosen)) {
      return MessageForForm(chosen.form);
    }
  }
  for (const WepKeySlot& slot : slots) {
    const std::size_t length = TextOfForm(slot).size();
    if (length != 0 && (!ValidWepLength(slot.form, length) || !ValidWepText(slot))) return MessageForForm(slot.form);
  }
  return std::nullopt;
}

// From 8 to 63 characters the text is a passphrase and its characters are not examined. At 64 it
// is the key itself in hex, so a non-digit is refused.
std::optional<resources::StringId> ValidatePreSharedKey(std::string_view keyText) {
  const std::size_t length = keyText.size();
  if (length < 8 || length > 64) return str::kInvalidPreSharedKey;
  if (length == 64 && !platform::IsHexText(keyText)) return str::kInvalidPreSharedKey;
  return std::nullopt;
}

// "abcde" becomes "6162636465", so a 5- or 13-character key is stored as the 10 or 26 digits that
// BuildWepKeyRecord reads.
std::string AsciiKeyToStoredHex(std::string_view asciiKey) {
  return platform::LowerHex({reinterpret_cast<const std::uint8_t*>(asciiKey.data()), asciiKey.size()});
}

// The bytes are not checked for being printable, so a key typed as hex may come back with control
// characters.
std::optional<std::string> StoredHexToAsciiKey(std::string_view storedHex) {
  if ((storedHex.size() != 10 && storedHex.size() != 26) || !platform::IsHexText(storedHex)) return std::nullopt;
  const std::vector<std::uint8_t> bytes = DecodeHexBytes(storedHex, storedHex.size() / 2);
  return std::string(bytes.begin(), bytes.end());
}

// byteCount, not the text, sets the size of the result: surplus characters are ignored and missing
// ones are filled in.
std::vector<std::uint8_t> DecodeHexBytes(std::string_view hexText, std::size_t byteCount) {
  // Non-digits and characters past the end count as 255.
  auto digitAt = [&](std::size_t i) {
    return i < hexText.size() ? platform::HexDigitValue(hexText[i]).value_or(255u) : 255u;
  };
  std::vector<std::uint8_t> bytes(byteCount);
  for (std::size_t i = 0; i < byteCount; ++i) {
    bytes[i] = static_cast<std::uint8_t>((16u * digitAt(2 * i) + digitAt(2 * i + 1)) % 256u);
  }
  return bytes;
}

std::optional<std::vector<std::uint8_t>> BuildWepKeyRecord(int slotIndex, std::string_view storedHex, bool isDefault) {
  // The digits are checked before decoding because DecodeHexBytes reports no errors and would turn
  // a bad character into a different key.
  if (storedHex.empty() || !platform::IsHexText(storedHex) || !ValidSlotIndex(slotIndex)) return std::nullopt;
  const std::size_t keyLength = storedHex.size() == 10 ? 5 : 13;
  return BuildKeyRecordFromBytes(slotIndex, DecodeHexBytes(storedHex, keyLength), isDefault);
}

std::optional<std::vector<std::uint8_t>> BuildKeyRecordFromBytes(int slotIndex,
                                                                 const std::vector<std::uint8_t>& keyBytes,
                                                                 bool isDefault) {
  if (keyBytes.empty() || !ValidSlotIndex(slotIndex)) return std::nullopt;
  // A 5-byte key makes a 44-byte record: the key fills offsets 32 to 36 and seven zero bytes
  // follow. The bias of 39 therefore exceeds the fixed part of 32.
  std::vector<std::uint8_t> record(kKeyRecordLengthBias + keyBytes.size());
  FillKeyRecord(record, KeyIndexOf(slotIndex, isDefault), keyBytes);
  return record;
}

// Shorter layout than a key record: the BSSID sits at offset 8, straight after the index, and the
// last two bytes stay zero. The transmit bit is not set.
std::array<std::uint8_t, kRemoveKeyRecordSize> BuildRemoveKeyRecord(int slotIndex) {
  std::array<std::uint8_t, kRemoveKeyRecordSize> record{};
  WriteU32Le(record, 0, static_cast<std::uint32_t>(kRemoveKeyRecordSize));
  WriteU32Le(record, 4, static_cast<std::uint32_t>(slotIndex));
  WriteBroadcastBssid(record, 8);
  return record;
}

// Runs PBKDF2-HMAC-SHA1 with the SSID as salt and 4096 rounds, so the same passphrase gives
// another key on another network. The minimum of 8 characters is not checked here but in
// ValidatePreSharedKey. A crypto library that is unavailable also gives nullopt.
std::optional<std::array<std::uint8_t, kPassphraseKeySize>> DerivePassphraseKey(std::string_view passphrase,
                                                                                const std::uint8_t* ssid,
                                                                                std::size_t ssidLength) {
  if (passphrase.size() > kMaxPassphraseLength || ssidLength > kMaxSsidBytes) return std::nullopt;
  if (ssid == nullptr && ssidLength != 0) return std::nullopt;
  const platform::CryptoCalls* crypto = platform::Crypto();
  if (crypto == nullptr) return std::nullopt;
  // Gives the library a valid pointer when the SSID is empty; the salt length passed is still 0.
  static const std::uint8_t kNoSalt = 0;
  std::array<std::uint8_t, kPassphraseKeySize> key{};
  const int ok = crypto->PKCS5_PBKDF2_HMAC_SHA1(passphrase.data(), static_cast<int>(passphrase.size()),
                                                ssidLength == 0 ? &kNoSalt : ssid, static_cast<int>(ssidLength), 4096,
                                                static_cast<int>(key.size()), key.data());
  if (ok != 1) return std::nullopt;
  return key;
}

std::optional<std::array<std::uint8_t, kPassphraseKeySize>> DerivePassphraseKey(std::string_view passphrase,
                                                                                std::string_view ssid) {
  return DerivePassphraseKey(passphrase, reinterpret_cast<const std::uint8_t*>(ssid.data()), ssid.size());
}

// The record uses slot 0 with the transmit bit set, and its 71 bytes are the bias of 39 plus the
// 32-byte key.
std::optional<std::array<std::uint8_t, kWpaNoneKeyRecordSize>> BuildWpaNoneKeyRecord(std::string_view keyText,
                                                                                     std::string_view ssid) {
  std::array<std::uint8_t, kPassphraseKeySize> key{};
  // Exactly 64 characters must be decoded as hex, since DerivePassphraseKey refuses more than 63.
  if (keyText.size() == 64) {
    if (!platform::IsHexText(keyText)) return std::nullopt;
    const std::vector<std::uint8_t> decoded = DecodeHexBytes(keyText, kPassphraseKeySize);
    std::copy(decoded.begin(), decoded.end(), key.begin());
  } else {
    const auto derived = DerivePassphraseKey(keyText, ssid);
    if (!derived) return std::nullopt;
    key = *derived;
  }
  std::array<std::uint8_t, kWpaNoneKeyRecordSize> record{};
  FillKeyRecord(record, kTransmitKeyBit, key);
  return record;
}

// With LEAP off, the CCKM flag and both texts keep their empty defaults, so no credentials enter
// the block.
LeapConfigBlock MakeLeapConfigBlock(bool leapEnabled, std::uint32_t ccx2Control, std::string_view userName,
                                    std::string_view password) {
  LeapConfigBlock block;
  block.enabled = leapEnabled;
  if (leapEnabled) {
    block.cckm = driver::UnpackCcx2Control(ccx2Control).cckm;
    block.userName = std::string(userName);
    block.password = std::string(password);
  }
  return block;
}

// Each text field takes 256 bytes with its length behind it: name at 4, length at 260, password at
// 264, length at 520, ending at 524. The texts are written whatever the enabled flag says;
// MakeLeapConfigBlock is what leaves them empty.
std::array<std::uint8_t, kLeapBlockSize> EncodeLeapConfigBlock(const LeapConfigBlock& block) {
  std::array<std::uint8_t, kLeapBlockSize> bytes{};
  bytes[0] = block.enabled ? 1 : 0;
  bytes[1] = block.enabled && block.cckm ? 1 : 0;
  WriteLeapText(bytes, 4, 260, block.userName);
  WriteLeapText(bytes, 264, 520, block.password);
  return bytes;
}

LeapConfigBlock DecodeLeapConfigBlock(const std::uint8_t* data, std::size_t size) {
  LeapConfigBlock block;
  // A larger buffer is accepted, and the bytes beyond the first 524 are ignored.
  if (data == nullptr || size < kLeapBlockSize) return block;
  const Bytes bytes(data, kLeapBlockSize);
  block.enabled = bytes[0] != 0;
  block.cckm = bytes[1] != 0;
  block.userName = ReadLeapText(bytes, 4, 260);
  block.password = ReadLeapText(bytes, 264, 520);
  return block;
}

}  // namespace tessaly::security
