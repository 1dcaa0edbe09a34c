#include "security/key_rules.h"

#include <openssl/evp.h>

#include <algorithm>
#include <span>

#include "platform/byte_order.h"

namespace tessaly::security {
namespace {

namespace str = resources::str;

bool ValidWepLength(int form, std::size_t length) {
  if (form == kWepFormAscii) return length == 5 || length == 13;
  if (form == kWepFormHex) return length == 10 || length == 26;
  return true;  // an unknown form carries no length rule
}

resources::StringId MessageForForm(int form) {
  return form == kWepFormAscii ? str::kWepKeyAsciiLength : str::kWepKeyHexLength;
}

const std::string& TextOfForm(const WepKeySlot& slot) {
  return slot.form == kWepFormAscii ? slot.ascii_text : slot.hex_text;
}

bool IsHexDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Non-digits (the hex fields let 'x' through) count as 255.
unsigned HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return static_cast<unsigned>(c - '0');
  if (c >= 'a' && c <= 'f') return static_cast<unsigned>(c - 'a' + 10);
  if (c >= 'A' && c <= 'F') return static_cast<unsigned>(c - 'A' + 10);
  return 255;
}

bool ValidSlotIndex(int slot_index) {
  return slot_index >= 0 && slot_index < static_cast<int>(kWepSlotCount);
}

void WriteBroadcastBssid(MutableBytes record, std::size_t offset) {
  std::fill_n(record.begin() + static_cast<std::ptrdiff_t>(offset), 6, std::uint8_t{0xFF});
}

// NDIS_802_11_KEY: Length, KeyIndex, KeyLength, BSSID, alignment, KeyRSC, KeyMaterial.
void FillKeyRecord(MutableBytes record, std::uint32_t key_index, std::span<const std::uint8_t> key) {
  std::fill(record.begin(), record.end(), std::uint8_t{0});
  WriteU32Le(record, 0, static_cast<std::uint32_t>(record.size()));
  WriteU32Le(record, 4, key_index);
  WriteU32Le(record, 8, static_cast<std::uint32_t>(key.size()));
  WriteBroadcastBssid(record, 12);
  std::copy(key.begin(), key.end(), record.begin() + kKeyRecordFixedSize);
}

std::uint32_t KeyIndexOf(int slot_index, bool is_default) {
  return static_cast<std::uint32_t>(slot_index) | (is_default ? kTransmitKeyBit : 0u);
}

void WriteLeapText(MutableBytes block, std::size_t text_offset, std::size_t length_offset, const std::string& text) {
  // Leave the last byte of the field zero so the text stays terminated.
  const std::size_t length = std::min(text.size(), kLeapTextField - 1);
  std::copy_n(text.begin(), length, block.begin() + static_cast<std::ptrdiff_t>(text_offset));
  WriteU32Le(block, length_offset, static_cast<std::uint32_t>(length));
}

std::string ReadLeapText(Bytes block, std::size_t text_offset, std::size_t length_offset) {
  const std::size_t length = std::min<std::size_t>(ReadU32Le(block, length_offset), kLeapTextField);
  const auto* begin = block.data() + text_offset;
  return std::string(begin, begin + length);
}

}  // namespace

std::optional<resources::StringId> ValidateWepKeys(const std::array<WepKeySlot, kWepSlotCount>& slots,
                                                   int default_index) {
  if (ValidSlotIndex(default_index)) {
    const WepKeySlot& chosen = slots[static_cast<std::size_t>(default_index)];
    if (!ValidWepLength(chosen.form, TextOfForm(chosen).size())) return MessageForForm(chosen.form);
  }
  for (const WepKeySlot& slot : slots) {
    const std::size_t length = TextOfForm(slot).size();
    if (length != 0 && !ValidWepLength(slot.form, length)) return MessageForForm(slot.form);
  }
  return std::nullopt;
}

std::optional<resources::StringId> ValidatePreSharedKey(std::string_view key_text) {
  const std::size_t length = key_text.size();
  if (length < 8 || length > 64) return str::kInvalidPreSharedKey;
  if (length == 64 && !std::all_of(key_text.begin(), key_text.end(), IsHexDigit)) return str::kInvalidPreSharedKey;
  return std::nullopt;
}

std::string AsciiKeyToStoredHex(std::string_view ascii_key) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(ascii_key.size() * 2);
  for (char c : ascii_key) {
    const auto byte = static_cast<unsigned char>(c);
    hex.push_back(kDigits[byte >> 4]);
    hex.push_back(kDigits[byte & 0x0F]);
  }
  return hex;
}

std::optional<std::string> StoredHexToAsciiKey(std::string_view stored_hex) {
  if (stored_hex.size() != 10 && stored_hex.size() != 26) return std::nullopt;
  const std::vector<std::uint8_t> bytes = DecodeHexBytes(stored_hex, stored_hex.size() / 2);
  return std::string(bytes.begin(), bytes.end());
}

std::vector<std::uint8_t> DecodeHexBytes(std::string_view hex_text, std::size_t byte_count) {
  auto digit_at = [&](std::size_t i) { return i < hex_text.size() ? HexDigitValue(hex_text[i]) : 255u; };
  std::vector<std::uint8_t> bytes(byte_count);
  for (std::size_t i = 0; i < byte_count; ++i) {
    bytes[i] = static_cast<std::uint8_t>((16u * digit_at(2 * i) + digit_at(2 * i + 1)) % 256u);
  }
  return bytes;
}

std::optional<std::vector<std::uint8_t>> BuildWepKeyRecord(int slot_index, std::string_view stored_hex,
                                                           bool is_default) {
  if (stored_hex.empty() || !ValidSlotIndex(slot_index)) return std::nullopt;
  const std::size_t key_length = stored_hex.size() == 10 ? 5 : 13;
  return BuildKeyRecordFromBytes(slot_index, DecodeHexBytes(stored_hex, key_length), is_default);
}

std::optional<std::vector<std::uint8_t>> BuildKeyRecordFromBytes(int slot_index,
                                                                 const std::vector<std::uint8_t>& key_bytes,
                                                                 bool is_default) {
  if (key_bytes.empty() || !ValidSlotIndex(slot_index)) return std::nullopt;
  std::vector<std::uint8_t> record(kKeyRecordLengthBias + key_bytes.size());
  FillKeyRecord(record, KeyIndexOf(slot_index, is_default), key_bytes);
  return record;
}

std::array<std::uint8_t, kRemoveKeyRecordSize> BuildRemoveKeyRecord(int slot_index) {
  std::array<std::uint8_t, kRemoveKeyRecordSize> record{};
  WriteU32Le(record, 0, static_cast<std::uint32_t>(kRemoveKeyRecordSize));
  WriteU32Le(record, 4, static_cast<std::uint32_t>(slot_index));
  WriteBroadcastBssid(record, 8);
  return record;
}

std::optional<std::array<std::uint8_t, kPassphraseKeySize>> DerivePassphraseKey(std::string_view passphrase,
                                                                                const std::uint8_t* ssid,
                                                                                std::size_t ssid_length) {
  if (passphrase.size() > kMaxPassphraseLength || ssid_length > kMaxSsidBytes) return std::nullopt;
  if (ssid == nullptr && ssid_length != 0) return std::nullopt;
  static const std::uint8_t kNoSalt = 0;
  std::array<std::uint8_t, kPassphraseKeySize> key{};
  const int ok =
      PKCS5_PBKDF2_HMAC_SHA1(passphrase.data(), static_cast<int>(passphrase.size()), ssid_length == 0 ? &kNoSalt : ssid,
                             static_cast<int>(ssid_length), 4096, static_cast<int>(key.size()), key.data());
  if (ok != 1) return std::nullopt;
  return key;
}

std::optional<std::array<std::uint8_t, kPassphraseKeySize>> DerivePassphraseKey(std::string_view passphrase,
                                                                                std::string_view ssid) {
  return DerivePassphraseKey(passphrase, reinterpret_cast<const std::uint8_t*>(ssid.data()), ssid.size());
}

std::optional<std::array<std::uint8_t, kWpaNoneKeyRecordSize>> BuildWpaNoneKeyRecord(std::string_view key_text,
                                                                                     std::string_view ssid) {
  std::array<std::uint8_t, kPassphraseKeySize> key{};
  if (key_text.size() == 64) {
    const std::vector<std::uint8_t> decoded = DecodeHexBytes(key_text, kPassphraseKeySize);
    std::copy(decoded.begin(), decoded.end(), key.begin());
  } else {
    const auto derived = DerivePassphraseKey(key_text, ssid);
    if (!derived) return std::nullopt;
    key = *derived;
  }
  std::array<std::uint8_t, kWpaNoneKeyRecordSize> record{};
  FillKeyRecord(record, kTransmitKeyBit, key);
  return record;
}

LeapConfigBlock MakeLeapConfigBlock(bool leap_enabled, std::uint32_t ccx2_control, std::string_view user_name,
                                    std::string_view password) {
  LeapConfigBlock block;
  block.enabled = leap_enabled;
  if (leap_enabled) {
    block.cckm = CckmFromCcx2Control(ccx2_control);
    block.user_name = std::string(user_name);
    block.password = std::string(password);
  }
  return block;
}

std::array<std::uint8_t, kLeapBlockSize> EncodeLeapConfigBlock(const LeapConfigBlock& block) {
  std::array<std::uint8_t, kLeapBlockSize> bytes{};
  bytes[0] = block.enabled ? 1 : 0;
  bytes[1] = block.enabled && block.cckm ? 1 : 0;
  WriteLeapText(bytes, 4, 260, block.user_name);
  WriteLeapText(bytes, 264, 520, block.password);
  return bytes;
}

LeapConfigBlock DecodeLeapConfigBlock(const std::uint8_t* data, std::size_t size) {
  LeapConfigBlock block;
  if (data == nullptr || size < kLeapBlockSize) return block;
  const Bytes bytes(data, kLeapBlockSize);
  block.enabled = bytes[0] != 0;
  block.cckm = bytes[1] != 0;
  block.user_name = ReadLeapText(bytes, 4, 260);
  block.password = ReadLeapText(bytes, 264, 520);
  return block;
}

}  // namespace tessaly::security
