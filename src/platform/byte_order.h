#pragma once
// Little-endian field access for fixed-layout driver records. Every record is
// read and written through these, byte for byte, never by casting a struct
// over a buffer. Readers are bounds-checked: a field that does not fit reads
// as zero (or the given fallback) rather than past the end.
#include <cstddef>
#include <cstdint>
#include <span>

namespace tessaly {

using Bytes = std::span<const std::uint8_t>;
using MutableBytes = std::span<std::uint8_t>;

inline bool FieldFits(Bytes buffer, std::size_t offset, std::size_t size) {
  return offset <= buffer.size() && size <= buffer.size() - offset;
}

inline std::uint16_t ReadU16Le(Bytes buffer, std::size_t offset) {
  if (!FieldFits(buffer, offset, 2)) return 0;
  return static_cast<std::uint16_t>(buffer[offset] | (buffer[offset + 1] << 8));
}

inline std::uint32_t ReadU32Le(Bytes buffer, std::size_t offset) {
  if (!FieldFits(buffer, offset, 4)) return 0;
  return static_cast<std::uint32_t>(buffer[offset]) | (static_cast<std::uint32_t>(buffer[offset + 1]) << 8) |
         (static_cast<std::uint32_t>(buffer[offset + 2]) << 16) |
         (static_cast<std::uint32_t>(buffer[offset + 3]) << 24);
}

inline std::int32_t ReadI32Le(Bytes buffer, std::size_t offset) {
  return static_cast<std::int32_t>(ReadU32Le(buffer, offset));
}

inline std::uint64_t ReadU64Le(Bytes buffer, std::size_t offset) {
  if (!FieldFits(buffer, offset, 8)) return 0;
  return static_cast<std::uint64_t>(ReadU32Le(buffer, offset)) |
         (static_cast<std::uint64_t>(ReadU32Le(buffer, offset + 4)) << 32);
}

// Writers return false and leave the buffer alone when the field does not fit.
inline bool WriteU16Le(MutableBytes buffer, std::size_t offset, std::uint16_t value) {
  if (!FieldFits(buffer, offset, 2)) return false;
  buffer[offset] = static_cast<std::uint8_t>(value);
  buffer[offset + 1] = static_cast<std::uint8_t>(value >> 8);
  return true;
}

inline bool WriteU32Le(MutableBytes buffer, std::size_t offset, std::uint32_t value) {
  if (!FieldFits(buffer, offset, 4)) return false;
  for (std::size_t i = 0; i < 4; ++i) buffer[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
  return true;
}

inline bool WriteI32Le(MutableBytes buffer, std::size_t offset, std::int32_t value) {
  return WriteU32Le(buffer, offset, static_cast<std::uint32_t>(value));
}

inline bool WriteU64Le(MutableBytes buffer, std::size_t offset, std::uint64_t value) {
  if (!FieldFits(buffer, offset, 8)) return false;
  for (std::size_t i = 0; i < 8; ++i) buffer[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
  return true;
}

}  // namespace tessaly
