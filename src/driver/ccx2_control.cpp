/*
 * Packs the CCX and fast-roaming options into one 32-bit word and unpacks it again: flags in bits
 * 0-5, the roaming threshold as a positive number in bits 8-15, the time limit in bits 16-31.
 * Packing drops options whose parent is off, so a round trip need not return the same settings.
 * Reading the stored word leaves its decoding to the caller.
 */
#include "driver/ccx2_control.h"

#include <cstdlib>

namespace tessaly::driver {
namespace {

enum Ccx2Bit : std::uint32_t {
  kCcxBit = 1u << 0,
  kCckmBit = 1u << 1,
  kRadioMeasurementsBit = 1u << 2,
  kNonServingBit = 1u << 3,
  kQosBit = 1u << 4,
  kFastRoamingBit = 1u << 5,
};
constexpr int kThresholdShift = 8;
constexpr std::uint32_t kThresholdMask = 0xFF;
constexpr int kLimitShift = 16;
constexpr std::uint32_t kLimitMask = 0xFFFF;

std::uint32_t BitIf(bool on, Ccx2Bit bit) {
  return on ? static_cast<std::uint32_t>(bit) : 0u;
}

}  // namespace

std::uint32_t PackCcx2Control(const CcxSettings& s) {
  std::uint32_t word = BitIf(s.ccx, kCcxBit) | BitIf(s.ccx && s.cckm, kCckmBit) |
                       BitIf(s.ccx && s.radioMeasurements, kRadioMeasurementsBit) |
                       BitIf(s.ccx && s.radioMeasurements && s.nonServingMeasurements, kNonServingBit) |
                       BitIf(s.ccx && s.qos, kQosBit) | BitIf(s.fastRoaming, kFastRoamingBit);
  // With fast roaming off, roamDbm is ignored and 70 is stored. Only fast roaming on, at -75 dBm,
  // gives 0x20, 75 << 8 and the default 250 << 16: 0x00FA4B20.
  const std::uint32_t threshold =
      s.fastRoaming ? static_cast<std::uint32_t>(std::abs(s.roamDbm)) & kThresholdMask : -kDefaultRoamDbm;
  const std::uint32_t limit = s.ccx ? static_cast<std::uint32_t>(s.limitMs) & kLimitMask : kDefaultLimitMs;
  word |= threshold << kThresholdShift;
  word |= limit << kLimitShift;
  return word;
}

CcxSettings UnpackCcx2Control(std::uint32_t word) {
  CcxSettings s;
  s.ccx = (word & kCcxBit) != 0;
  s.cckm = (word & kCckmBit) != 0;
  s.radioMeasurements = (word & kRadioMeasurementsBit) != 0;
  s.nonServingMeasurements = (word & kNonServingBit) != 0;
  s.qos = (word & kQosBit) != 0;
  s.fastRoaming = (word & kFastRoamingBit) != 0;
  // The sign is restored before the range check, so a zero word gives 0 dBm, which is above the
  // maximum and reads as -70.
  const std::int32_t roam = -static_cast<std::int32_t>((word >> kThresholdShift) & kThresholdMask);
  s.roamDbm = (roam < kMinRoamDbm || roam > kMaxRoamDbm) ? kDefaultRoamDbm : roam;
  s.limitMs = static_cast<std::int32_t>((word >> kLimitShift) & kLimitMask);
  return s;
}

std::optional<std::uint32_t> ReadCcx2Control(platform::Registry& registry, std::string_view adapterKeyPath) {
  if (adapterKeyPath.empty()) return std::nullopt;
  return registry.GetDword(platform::RegRoot::LocalMachine, adapterKeyPath, kCcx2ControlValue);
}

}  // namespace tessaly::driver
