#pragma once
// The sets the card received, oldest first, bounded both in count and in the
// bytes of their text lines: a flood of large sets must not exhaust memory,
// so the oldest sets are dropped and counted.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/socket_transport.h"

namespace tessaly::sim {

struct TraceEntry {
  std::uint32_t oid = 0;  // as received (flagged)
  std::vector<std::uint8_t> payload;
  bool refused = false;
};

// "SET 0x0D810108 01000000", with " refused" appended for a refused set. The
// payload is always preceded by one space, so an empty payload leaves a
// trailing space: "SET 0x0D81011A ". Secrets show as ******** in place of
// their bytes, as everywhere else they are shown: the key material of a key
// record (from byte 32), the password field of a LEAP block (bytes 264-519).
std::string FormatTraceLine(const TraceEntry& entry);

// Bytes of the entry's line in the trace output, its newline included.
std::size_t TraceLineBytes(const TraceEntry& entry);

inline constexpr std::size_t kTraceCapacity = 10000;
inline constexpr std::size_t kDefaultTraceLimitBytes = 4u << 20;
// The line of the largest set the card takes: "SET 0x%08X ", two digits a
// byte, " refused", newline. A smaller limit could not keep the newest set.
inline constexpr std::size_t kMinTraceLimitBytes = 15 + 2 * platform::kMaxFramePayload + 8 + 1;

class SetTrace {
 public:
  explicit SetTrace(std::size_t byteLimit = kDefaultTraceLimitBytes, std::size_t countLimit = kTraceCapacity);

  // Keeps `entry` as the newest, dropping the oldest until both bounds hold.
  void Add(TraceEntry entry);
  void Clear();

  const std::deque<TraceEntry>& entries() const { return entries_; }
  // Sets dropped since the trace was last cleared.
  std::uint64_t dropped() const { return dropped_; }
  // Bytes of the kept entries' lines.
  std::size_t bytes() const { return bytes_; }

 private:
  std::size_t byteLimit_;
  std::size_t countLimit_;
  std::deque<TraceEntry> entries_;
  std::size_t bytes_ = 0;
  std::uint64_t dropped_ = 0;
};

// "# 1234 older sets dropped": the first output line once sets were dropped.
std::string DroppedSetsLine(std::uint64_t dropped);

// Writes the trace as text lines (the dropped-sets line first, when sets
// were dropped) in chunks of about `chunkBytes`, so the whole text is never
// built at once. Stops and returns false when `write` does.
bool WriteTraceText(const SetTrace& trace, const std::function<bool(std::string_view)>& write,
                    std::size_t chunkBytes = 64u << 10);

}  // namespace tessaly::sim
