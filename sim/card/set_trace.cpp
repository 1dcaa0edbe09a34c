#include "card/set_trace.h"

#include <algorithm>
#include <cstdio>

namespace tessaly::sim {
namespace {

constexpr std::size_t kHeadBytes = 15;  // "SET 0x0D810108 "
constexpr std::string_view kRefusedMark = " refused";

}  // namespace

std::string FormatTraceLine(const TraceEntry& entry) {
  std::string line(kHeadBytes + 1 + entry.payload.size() * 2, '\0');
  const int n = std::snprintf(line.data(), line.size(), "SET 0x%08X ", entry.oid);
  std::size_t at = static_cast<std::size_t>(n);
  static const char kDigits[] = "0123456789abcdef";
  for (std::uint8_t b : entry.payload) {
    line[at++] = kDigits[b >> 4];
    line[at++] = kDigits[b & 0x0F];
  }
  line.resize(at);
  if (entry.refused) line += kRefusedMark;
  return line;
}

std::size_t TraceLineBytes(const TraceEntry& entry) {
  return kHeadBytes + 2 * entry.payload.size() + (entry.refused ? kRefusedMark.size() : 0) + 1;
}

SetTrace::SetTrace(std::size_t byteLimit, std::size_t countLimit)
    : byteLimit_(std::max(byteLimit, kMinTraceLimitBytes)), countLimit_(std::max<std::size_t>(countLimit, 1)) {}

void SetTrace::Add(TraceEntry entry) {
  bytes_ += TraceLineBytes(entry);
  entries_.push_back(std::move(entry));
  while (entries_.size() > countLimit_ || bytes_ > byteLimit_) {
    bytes_ -= TraceLineBytes(entries_.front());
    entries_.pop_front();
    ++dropped_;
  }
}

void SetTrace::Clear() {
  entries_.clear();
  bytes_ = 0;
  dropped_ = 0;
}

std::string DroppedSetsLine(std::uint64_t dropped) {
  return "# " + std::to_string(dropped) + " older sets dropped";
}

bool WriteTraceText(const SetTrace& trace, const std::function<bool(std::string_view)>& write, std::size_t chunkBytes) {
  std::string chunk;
  if (trace.dropped() > 0) chunk = DroppedSetsLine(trace.dropped()) + '\n';
  for (const TraceEntry& entry : trace.entries()) {
    chunk += FormatTraceLine(entry);
    chunk += '\n';
    if (chunk.size() >= chunkBytes) {
      if (!write(chunk)) return false;
      chunk.clear();
    }
  }
  return chunk.empty() || write(chunk);
}

}  // namespace tessaly::sim
