#pragma once
// A thumbprint as it crosses the supplicant library's C interface: a 32-bit
// little-endian byte count followed by the bytes.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "dot1x/supplicant_library.h"
#include "platform/byte_order.h"

namespace tessaly::dot1x {

inline constexpr std::size_t kThumbprintCountBytes = 4;

inline std::vector<std::uint8_t> EncodeThumbprintRecord(const AcThumbprint& print) {
  const auto bytes = print.view();
  std::vector<std::uint8_t> record(kThumbprintCountBytes + bytes.size());
  WriteU32Le(record, 0, static_cast<std::uint32_t>(bytes.size()));
  std::copy(bytes.begin(), bytes.end(), record.begin() + kThumbprintCountBytes);
  return record;
}

// The record at `record` (which the caller vouches for: count, then that many
// bytes). A count beyond what a thumbprint holds keeps the first bytes only.
inline AcThumbprint DecodeThumbprintRecord(const std::uint8_t* record) {
  AcThumbprint print;
  const std::uint32_t count = ReadU32Le(Bytes(record, kThumbprintCountBytes), 0);
  print.byteCount = static_cast<std::uint32_t>(std::min<std::size_t>(count, print.bytes.size()));
  std::copy_n(record + kThumbprintCountBytes, print.byteCount, print.bytes.begin());
  return print;
}

}  // namespace tessaly::dot1x
