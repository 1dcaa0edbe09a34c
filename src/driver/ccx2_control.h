#pragma once
// The CCX 2.0 options and fast roaming as one packed word: the adapter key's
// "CCX2Control" and the payload of OID_CARD_CCX2_CONTROL. Options that only
// mean something under another (CCKM and the measurements under CCX, the
// non-serving measurements under radio measurements) are packed only with it.
// Every reader of the word decodes it here: the Advanced page, the security
// form and dialog, the LEAP block of an activation and tessalyctl.
#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/registry.h"

namespace tessaly::driver {

// The adapter key's value that holds the word.
inline constexpr std::string_view kCcx2ControlValue = "CCX2Control";

inline constexpr std::int32_t kDefaultLimitMs = 250;
inline constexpr std::int32_t kMinLimitMs = 0;
inline constexpr std::int32_t kMaxLimitMs = 2000;
inline constexpr std::int32_t kDefaultRoamDbm = -70;
inline constexpr std::int32_t kMinRoamDbm = -90;
inline constexpr std::int32_t kMaxRoamDbm = -60;

// The word with every option off: limit 250 ms, threshold 70 dB.
inline constexpr std::uint32_t kCcx2AllOff = 0x00FA4600;

struct CcxSettings {
  bool ccx = false;
  bool cckm = false;  // LEAP turns on CCKM
  bool radioMeasurements = false;
  bool nonServingMeasurements = false;
  bool qos = false;
  bool fastRoaming = false;
  std::int32_t roamDbm = kDefaultRoamDbm;
  std::int32_t limitMs = kDefaultLimitMs;
  bool operator==(const CcxSettings&) const = default;
};

std::uint32_t PackCcx2Control(const CcxSettings& settings);
// Every bit as stored; a threshold outside -90..-60 dBm reads as -70.
CcxSettings UnpackCcx2Control(std::uint32_t word);

// The adapter key's word, or none when the key is unnamed or the value is
// missing or not a DWORD.
std::optional<std::uint32_t> ReadCcx2Control(platform::Registry& registry, std::string_view adapterKeyPath);

}  // namespace tessaly::driver
