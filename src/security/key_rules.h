#pragma once
// What a valid wireless key is, how a typed key is held in a profile, and how
// keys become the records the driver takes. Pure logic: no window, no device.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "resources/string_table.h"

namespace tessaly::security {

// Form of a WEP key slot as stored in WEPKey1Type..WEPKey4Type.
inline constexpr int kWepFormHex = 0;
inline constexpr int kWepFormAscii = 1;

inline constexpr std::size_t kWepSlotCount = 4;
inline constexpr std::uint32_t kTransmitKeyBit = 0x80000000u;
inline constexpr std::uint32_t kPairwiseKeyBit = 0x40000000u;
inline constexpr std::uint32_t kKeySlotMask = 0xFFu;     // KeyIndex's low byte; the bits between are reserved
inline constexpr std::size_t kKeyRecordFixedSize = 32;   // NDIS_802_11_KEY up to KeyMaterial
inline constexpr std::size_t kKeyRecordLengthBias = 39;  // Length = 39 + KeyLength
inline constexpr std::size_t kRemoveKeyRecordSize = 16;
inline constexpr std::size_t kWpaNoneKeyRecordSize = 71;
inline constexpr std::size_t kPassphraseKeySize = 32;
inline constexpr std::size_t kMaxPassphraseLength = 63;
inline constexpr std::size_t kMaxSsidBytes = 32;
inline constexpr std::size_t kLeapBlockSize = 524;
inline constexpr std::size_t kLeapTextField = 256;

// One WEP slot as the security page holds it while the user edits.
struct WepKeySlot {
  int form = kWepFormHex;
  std::string hexText;    // at most 26 characters
  std::string asciiText;  // at most 13 characters
};

// Default slot first, then slots 1..4; nullopt when valid, else the message
// of the first failing rule (the ASCII length, or the hex length and digits).
std::optional<resources::StringId> ValidateWepKeys(const std::array<WepKeySlot, kWepSlotCount>& slots,
                                                   int defaultIndex);

// nullopt when valid, else the invalid pre-shared key message.
std::optional<resources::StringId> ValidatePreSharedKey(std::string_view keyText);

// Each character becomes two lower-case hex digits.
std::string AsciiKeyToStoredHex(std::string_view asciiKey);

// Only 10- or 26-digit stored texts of hex digits have an ASCII form.
std::optional<std::string> StoredHexToAsciiKey(std::string_view storedHex);

// n bytes from 2n hex characters. Callers check the text with IsHexText
// first; should a non-digit get through it counts as 255 (so "x0" is 0xF0),
// as do characters missing past the end of the text.
std::vector<std::uint8_t> DecodeHexBytes(std::string_view hexText, std::size_t byteCount);

// NDIS_802_11_KEY for a static WEP key from its stored hex text; nullopt for an
// empty slot or a text that is not hex digits (the caller then sends a remove
// record: a damaged key is never sent changed).
std::optional<std::vector<std::uint8_t>> BuildWepKeyRecord(int slotIndex, std::string_view storedHex, bool isDefault);

// NDIS_802_11_KEY from raw key bytes (the site survey's modal dialog hands keys
// over as bytes); nullopt for an empty key.
std::optional<std::vector<std::uint8_t>> BuildKeyRecordFromBytes(int slotIndex,
                                                                 const std::vector<std::uint8_t>& keyBytes,
                                                                 bool isDefault);

// NDIS_802_11_REMOVE_KEY (16 bytes) for an empty slot.
std::array<std::uint8_t, kRemoveKeyRecordSize> BuildRemoveKeyRecord(int slotIndex);

// IEEE 802.11i passphrase-to-key mapping; nullopt beyond 63 characters or 32
// SSID bytes.
std::optional<std::array<std::uint8_t, kPassphraseKeySize>> DerivePassphraseKey(std::string_view passphrase,
                                                                                const std::uint8_t* ssid,
                                                                                std::size_t ssidLength);
std::optional<std::array<std::uint8_t, kPassphraseKeySize>> DerivePassphraseKey(std::string_view passphrase,
                                                                                std::string_view ssid);

// 71-byte NDIS_802_11_KEY of an ad hoc WPA-None network; nullopt when the
// passphrase cannot be mapped or a 64-character key is not hex digits.
std::optional<std::array<std::uint8_t, kWpaNoneKeyRecordSize>> BuildWpaNoneKeyRecord(std::string_view keyText,
                                                                                     std::string_view ssid);

// The LEAP settings block sent with OID_CARD_LEAP_CONFIG on every activation.
struct LeapConfigBlock {
  bool enabled = false;
  bool cckm = false;  // taken only when enabled
  std::string userName;
  std::string password;
};

// The block of one activation: CCKM follows bit 1 of CCX2Control, and the
// user name and password are carried only when LEAP is enabled.
LeapConfigBlock MakeLeapConfigBlock(bool leapEnabled, std::uint32_t ccx2Control, std::string_view userName,
                                    std::string_view password);

// The 524-byte block; text longer than 255 bytes is cut so the field keeps a
// terminating zero.
std::array<std::uint8_t, kLeapBlockSize> EncodeLeapConfigBlock(const LeapConfigBlock& block);
// Reads a block back (lengths bounded by the 256-byte fields); a short buffer
// reads as a disabled block.
LeapConfigBlock DecodeLeapConfigBlock(const std::uint8_t* data, std::size_t size);

}  // namespace tessaly::security
